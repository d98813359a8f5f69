#include "CeilingControl.h"

#include "AWCCThermal.h"
#include "FailSafe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

static_assert(CeilingControl::HIGHEST_GPU_CEILING < FailSafe::GPU_LIMIT);
static_assert(CeilingControl::HIGHEST_CPU_CEILING < FailSafe::CPU_LIMIT);

int CeilingControl::highestCeiling(int fanIdx) {
    return fanIdx == AWCCThermal::GPUFanIdx ? HIGHEST_GPU_CEILING : HIGHEST_CPU_CEILING;
}

int CeilingControl::step(std::optional<int> temperature, int ceiling, double seconds) {
    if (!temperature) {
        // Once readings come back, the boost falls from the maximum at the usual pace.
        _integral = MAX_BOOST;
        _output = MAX_BOOST;
        _held = MAX_BOOST;
        return _held;
    }
    const int offTarget = *temperature - (ceiling - TARGET_MARGIN);
    const int error = std::abs(offTarget) <= DEAD_BAND ? 0 : offTarget;
    const double proportional = PROPORTIONAL * error;
    const double wanted = std::clamp(proportional + _integral, 0.0, double{MAX_BOOST});
    const double output = _output ? std::clamp(wanted, *_output - FALL_PER_S * seconds,
                                               *_output + RISE_PER_S * seconds)
                                  : wanted;
    // Anti-windup: the integral moves only while the boost can follow it, neither held by the
    // rise and fall bounds nor at MAX_BOOST with the heat asking for more; and it stays within
    // the boosts there are.
    const bool bounded = output != wanted;
    const bool saturated = error > 0 && output >= MAX_BOOST;
    if (!bounded && !saturated)
        _integral = std::clamp(_integral + INTEGRAL * error * seconds, 0.0, double{MAX_BOOST});
    _output = output;
    const int rounded = static_cast<int>(std::lround(output));
    const bool atEnd = rounded == 0 || rounded == MAX_BOOST;
    if (std::abs(rounded - _held) >= LEAST_CHANGE || (atEnd && rounded != _held))
        _held = rounded;
    return _held;
}

void CeilingControl::reset() {
    _integral = 0;
    _output.reset();
    _held = 0;
}
