#pragma once

#include "FanCurve.h"

// How one fan is driven in Custom: by its slider, or by a curve of its own unit's temperature or
// of the hotter of the two units', since both fans cool shared heat pipes.
struct FanSetup {
    enum class Control { Manual, Curve };

    static constexpr int DEFAULT_BOOST = 60;

    Control control = Control::Manual;
    int boost = DEFAULT_BOOST;
    FanCurve curve = FanCurve::standard();
    bool followsHotter = false;

    bool operator==(const FanSetup&) const = default;
};
