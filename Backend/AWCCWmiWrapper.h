#pragma once

#include "Reading.h"
#include "WmiInstance.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The vendor's thermal protocol: every request is one integer, packed from an operation code and
// up to two byte-sized operands, sent to one of three methods of the AWCC WMI instance.
class AWCCWmiWrapper {
public:
    enum class ThermalMode { Custom = 0, Balanced = 151, G_Mode = 171 };

    using FanTable = std::vector<std::pair<int, std::vector<int>>>;

    static constexpr int SENSOR_ID_FIRST = 1;
    static constexpr int SENSOR_ID_LAST = 48;
    static constexpr int FAN_ID_FIRST = 49;
    static constexpr int FAN_ID_LAST = 99;

    explicit AWCCWmiWrapper(std::unique_ptr<WmiInstance> awcc);

    Reading GetSensorTemperature(int sensorId);
    Reading GetFanRPM(int fanId);
    Reading GetFanRPMPercent(int fanId);
    // The boost the fan holds, as the firmware tells it.
    Reading GetFanBoost(int fanId);
    Reading GetFanRelatedSensorsCountById(int fanId);
    Reading GetFanRelatdSensorsById(int fanId, int sensorIndex);
    // The code of the thermal mode the firmware is in: a ThermalMode's, or another profile's.
    Reading GetCurrentThermalMode();
    // Throws std::invalid_argument for a value that is no member of ThermalMode.
    bool ApplyThermalMode(ThermalMode mode);
    bool SetAddonSpeedPercent(int fanId, int speed);
    // False only where the hardware tells, without trying it, that it lacks the mode.
    bool OffersThermalMode(ThermalMode mode) const;
    // Why this user may not change the settings, where the platform tells it without trying.
    std::optional<std::string> ControlDenied() const;
    // Whether one of the instance's parts may hang while the others answer.
    bool PartsAnswerApart() const;
    // Whether the hardware keeps the fans' boosts outside Custom.
    bool KeepsBoostsOutsideCustom() const;
    // The sensor of the unit that the fan cools, where the platform names it apart from the fan's
    // sensors.
    std::optional<int> UnitSensorOf(int fanId) const;
    // The name of a thermal mode the firmware may be in, by its code: the platform's own where it
    // has one, the vendor's for the modes it documents, else "unknown mode 0x…".
    std::string ThermalModeName(int modeCode) const;

    std::vector<std::pair<int, int>> GetFanIdsAndRelatedSensorsCount();
    FanTable GetFanIdsAndRelatedSensorsIds();

private:
    static bool isFanId(int id);
    static std::uint32_t pack(int operation, int operand1, int operand2 = 0);
    Reading _call(const std::string& method, std::uint32_t arg);
    bool _control(std::uint32_t arg);

    std::unique_ptr<WmiInstance> _awcc;
};
