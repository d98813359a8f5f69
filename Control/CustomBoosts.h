#pragma once

#include "CurveFollower.h"
#include "FanSetup.h"
#include "Reading.h"

#include <array>
#include <optional>

// Each fan's boost in Custom, by the fan index of the thermal facade (0 the CPU's, 1 the GPU's):
// its slider's, or its curve's at the temperature it follows.
class CustomBoosts {
public:
    static constexpr int FANS = 2;

    explicit CustomBoosts(const std::array<FanSetup, FANS>& setups = {});

    const FanSetup& setup(int fanIdx) const { return _setups.at(fanIdx); }
    // A new curve starts from its own boost at the next temperatures, whichever way it goes.
    void setSetup(int fanIdx, const FanSetup& setup);
    void setSliderBoost(int fanIdx, int boost) { _setups.at(fanIdx).boost = boost; }
    bool followsCurve(int fanIdx) const;

    // Each curve follows the temperatures of a new reading; a missing one leaves its boost as it
    // was (the fail-safe acts on it).
    void follow(const Reading& cpuTemp, const Reading& gpuTemp);
    // The boost the fan should have: the slider's, or the curve's; nothing for a curve that has
    // had no temperature since restart().
    std::optional<int> boost(int fanIdx) const;
    // Custom begins again: the curves start afresh from the next temperatures.
    void restart();

private:
    std::array<FanSetup, FANS> _setups;
    std::array<CurveFollower, FANS> _followers;
    std::array<std::optional<int>, FANS> _curveBoosts;
};
