#pragma once

#include "FanCurve.h"

// How one fan is driven in Custom: by its slider, by a curve of a temperature, or by a ceiling the
// temperature is held under with the least boost. Curves and ceilings follow the fan's own unit's
// temperature or the hotter of the two units', since both fans cool shared heat pipes.
struct FanSetup {
    enum class Control { Manual, Curve, Ceiling };

    static constexpr int DEFAULT_BOOST = 60;
    static constexpr int DEFAULT_CEILING = 75;

    Control control = Control::Manual;
    int boost = DEFAULT_BOOST;
    FanCurve curve = FanCurve::standard();
    bool followsHotter = false;
    // °C; from CeilingControl::LOWEST_CEILING to CeilingControl::highestCeiling() of the fan.
    int ceiling = DEFAULT_CEILING;

    bool operator==(const FanSetup&) const = default;
};
