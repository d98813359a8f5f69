#pragma once

#include "CeilingControl.h"
#include "CurveFollower.h"
#include "FanSetup.h"
#include "Reading.h"

#include <array>
#include <optional>

// Each fan's boost in Custom, by the fan index of the thermal facade (0 the CPU's, 1 the GPU's):
// its slider's, its curve's at the temperature it follows, or the least that holds that
// temperature under its ceiling.
class CustomBoosts {
public:
    static constexpr int FANS = 2;

    explicit CustomBoosts(const std::array<FanSetup, FANS>& setups = {});

    const FanSetup& setup(int fanIdx) const { return _setups.at(fanIdx); }
    // A new curve starts from its own boost at the next temperatures, whichever way it goes; a
    // ceiling changed is followed from the boost held, at the usual pace.
    void setSetup(int fanIdx, const FanSetup& setup);
    void setSliderBoost(int fanIdx, int boost) { _setups.at(fanIdx).boost = boost; }
    // Whether the fan's boost follows a temperature, by a curve or a ceiling, not its slider.
    bool followsTemperature(int fanIdx) const;

    // Each curve and ceiling follows the temperatures of a reading `seconds` after the last. A
    // missing one leaves a curve's boost as it was (the fail-safe acts on it) and gives a ceiling
    // MAX_BOOST, since it can no longer see what the temperature does.
    void follow(const Reading& cpuTemp, const Reading& gpuTemp, double seconds);
    // The boost the fan should have: the slider's, the curve's, or the ceiling's; nothing for a
    // curve that has had no temperature since restart().
    std::optional<int> boost(int fanIdx) const;
    // Custom begins again: the curves and ceilings start afresh from the next temperatures.
    void restart();

private:
    std::array<FanSetup, FANS> _setups;
    std::array<CurveFollower, FANS> _followers;
    std::array<CeilingControl, FANS> _ceilings;
    // Each curve's or ceiling's boost, by fan index.
    std::array<std::optional<int>, FANS> _followedBoosts;
};
