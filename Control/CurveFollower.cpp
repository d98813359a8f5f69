/*
 * Remembers the last boost given and limits how far it may fall.
 */
#include "CurveFollower.h"

#include <algorithm>

int CurveFollower::follow(const FanCurve& curve, int temperature) {
    const int target = curve.boostAt(temperature);
    // Holding 60, with the curve at 50 now and 55 at HYSTERESIS degrees more, gives 55.
    if (!_held || target >= *_held)
        _held = target;
    else
        _held = std::max(target, std::min(*_held, curve.boostAt(temperature + HYSTERESIS)));
    return *_held;
}
