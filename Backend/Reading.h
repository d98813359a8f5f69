#pragma once

#include <cstdint>
#include <optional>

// A hardware reading: a temperature in °C, a speed in RPM, a count or an id; empty when the
// hardware could not answer.
using Reading = std::optional<std::int64_t>;
