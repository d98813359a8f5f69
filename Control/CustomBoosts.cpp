/*
 * Chooses between a slider's boost and a curve's for each fan. follow() computes and stores the
 * curves' boosts from the temperatures, and boost() only looks them up, so a curve has none until
 * follow() has run with a temperature.
 */
#include "CustomBoosts.h"

#include <algorithm>

CustomBoosts::CustomBoosts(const std::array<FanSetup, FANS>& setups) : _setups(setups) {}

void CustomBoosts::setSetup(int fanIdx, const FanSetup& setup) {
    _setups.at(fanIdx) = setup;
    _followers.at(fanIdx).reset();
}

bool CustomBoosts::followsCurve(int fanIdx) const {
    return _setups.at(fanIdx).control == FanSetup::Control::Curve;
}

void CustomBoosts::follow(const Reading& cpuTemp, const Reading& gpuTemp) {
    const std::array<Reading, FANS> own{cpuTemp, gpuTemp};
    // One missing temperature leaves the hotter unknown, as the unread unit might be it.
    const Reading hotter = cpuTemp && gpuTemp ? std::max(cpuTemp, gpuTemp) : std::nullopt;
    for (int fanIdx = 0; fanIdx < FANS; ++fanIdx) {
        const FanSetup& setup = _setups.at(fanIdx);
        const Reading temperature = setup.followsHotter ? hotter : own.at(fanIdx);
        if (setup.control != FanSetup::Control::Curve || !temperature)
            continue;
        // Clamped while still 64 bits wide, so that an absurd reading cannot wrap in the cast.
        const int clamped =
            static_cast<int>(std::clamp<std::int64_t>(*temperature, 0, FanCurve::MAX_TEMPERATURE));
        _curveBoosts.at(fanIdx) = _followers.at(fanIdx).follow(setup.curve, clamped);
    }
}

std::optional<int> CustomBoosts::boost(int fanIdx) const {
    return followsCurve(fanIdx) ? _curveBoosts.at(fanIdx) : std::optional(_setups.at(fanIdx).boost);
}

void CustomBoosts::restart() {
    for (CurveFollower& follower : _followers)
        follower.reset();
    // Without this, boost() would go on giving the boost from before the restart.
    _curveBoosts = {};
}
