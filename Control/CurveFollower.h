#pragma once

#include "FanCurve.h"

#include <optional>

// One fan's boost as its curve gives it, without hunting: the boost rises as soon as the curve
// does, but falls only once the temperature has dropped HYSTERESIS degrees below where the curve
// gives the boost held.
class CurveFollower {
public:
    static constexpr int HYSTERESIS = 4;

    // The boost for `temperature`: the hotter of the two units' when `followsHotter` is set.
    int follow(const FanCurve& curve, int temperature);
    // Forgets the boost held: the next one follows the curve at once, whichever way.
    void reset() { _held.reset(); }

private:
    std::optional<int> _held;
};
