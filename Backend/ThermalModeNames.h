#pragma once

#include "AWCCWmiWrapper.h"

#include <optional>
#include <string>
#include <string_view>

// The window selects modes by their member names ("Balanced", "G_Mode", "Custom").
std::optional<AWCCWmiWrapper::ThermalMode> thermalModeFromName(std::string_view name);
// The member name of `mode`; empty for a value that is no member.
std::string_view thermalModeName(AWCCWmiWrapper::ThermalMode mode);
// The vendor's name of a thermal mode code that the firmware may report, the program's own modes
// among them ("G_Mode"), or "unknown mode 0x…".
std::string vendorModeName(int modeCode);
