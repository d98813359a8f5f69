/*
 * Translates between thermal modes and text by linear search of two constant tables. The program's
 * own three modes convert both ways; the vendor's other codes only become text, since their names
 * repeat: 0x96 and 0xA3 are both "Quiet".
 */
#include "ThermalModeNames.h"

#include <array>
#include <cstdio>
#include <utility>

namespace {

using Mode = AWCCWmiWrapper::ThermalMode;

constexpr std::array<std::pair<Mode, std::string_view>, 3> MODE_NAMES{{
    {Mode::Custom, "Custom"},
    {Mode::Balanced, "Balanced"},
    {Mode::G_Mode, "G_Mode"},
}};

// The vendor's other thermal modes, as its software names them.
constexpr std::array<std::pair<int, std::string_view>, 9> VENDOR_MODE_NAMES{{
    {0x96, "Quiet"},
    {0x98, "Balanced performance"},
    {0x99, "Performance"},
    {0xA0, "Balanced"},
    {0xA1, "Balanced performance"},
    {0xA2, "Cool"},
    {0xA3, "Quiet"},
    {0xA4, "Performance"},
    {0xA5, "Low power"},
}};

} // namespace

std::optional<Mode> thermalModeFromName(std::string_view name) {
    // The match is exact and case-sensitive: "balanced" finds nothing.
    for (const auto& [mode, modeName] : MODE_NAMES) {
        if (modeName == name)
            return mode;
    }
    return std::nullopt;
}

std::string_view thermalModeName(Mode mode) {
    for (const auto& [member, modeName] : MODE_NAMES) {
        if (member == mode)
            return modeName;
    }
    return {};
}

std::string vendorModeName(int modeCode) {
    // The own names go first; the cast may yield a value that is no member, which comes back empty
    // and falls through to the vendor's table.
    if (const std::string_view own = thermalModeName(static_cast<Mode>(modeCode)); !own.empty())
        return std::string(own);
    for (const auto& [code, name] : VENDOR_MODE_NAMES) {
        if (code == modeCode)
            return std::string(name);
    }
    // Room enough for any int: "0x", eight digits and the terminator take 11 characters.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(modeCode));
    return "unknown mode " + std::string(hex);
}
