#include "ThermalModeNames.h"

#include <array>
#include <utility>

namespace {

using Mode = AWCCWmiWrapper::ThermalMode;

constexpr std::array<std::pair<Mode, std::string_view>, 3> MODE_NAMES{{
    {Mode::Custom, "Custom"},
    {Mode::Balanced, "Balanced"},
    {Mode::G_Mode, "G_Mode"},
}};

} // namespace

std::optional<Mode> thermalModeFromName(std::string_view name) {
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
