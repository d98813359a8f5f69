#pragma once

#include "ScriptedWmiInstance.h"

#include <cstdint>
#include <string>

// The vendor's requests as a scripted laptop with fan 50 (the CPU's, sensor 1) and fan 51 (the
// GPU's, sensor 6) receives them.
namespace VendorRequests {

inline const std::string INFO = "Thermal_Information";
inline const std::string CONTROL = "Thermal_Control";

inline constexpr std::uint32_t BALANCED = 0x9701;
inline constexpr std::uint32_t G_MODE = 0xAB01;
inline constexpr std::uint32_t CUSTOM = 0x0001;
inline constexpr std::uint32_t GPU_TEMP = 0x604; // sensor 6, the first of fan 51
inline constexpr std::uint32_t GPU_RPM = 0x3305;
inline constexpr std::uint32_t CPU_TEMP = 0x104; // sensor 1, the first of fan 50
inline constexpr std::uint32_t CPU_RPM = 0x3205;
inline constexpr std::uint32_t CURRENT_MODE = 0x0B;
inline constexpr std::uint32_t GPU_BOOST_HELD = 0x330C;
inline constexpr std::uint32_t CPU_BOOST_HELD = 0x320C;

inline std::uint32_t boost(int fanId, int speed) {
    return ScriptedWmiInstance::pack(2, fanId, speed);
}

} // namespace VendorRequests
