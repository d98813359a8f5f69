/*
 * Picks one boost per fan from its setup and the temperatures. Each reading goes through follow(),
 * which stores the result that boost() later hands out, so follow() has to come first. A fan in
 * Manual skips that path and gets its setup's own boost.
 */
#include "CustomBoosts.h"

#include <algorithm>

CustomBoosts::CustomBoosts(const std::array<FanSetup, FANS>& setups) : _setups(setups) {}

void CustomBoosts::setSetup(int fanIdx, const FanSetup& setup) {
    const bool wasCeiling = _setups.at(fanIdx).control == FanSetup::Control::Ceiling;
    _setups.at(fanIdx) = setup;
    _followers.at(fanIdx).reset();
    // Only a change from ceiling to ceiling keeps the controller's integral and held boost.
    if (!wasCeiling || setup.control != FanSetup::Control::Ceiling)
        _ceilings.at(fanIdx).reset();
}

bool CustomBoosts::followsTemperature(int fanIdx) const {
    return _setups.at(fanIdx).control != FanSetup::Control::Manual;
}

void CustomBoosts::follow(const Reading& cpuTemp, const Reading& gpuTemp, double seconds) {
    const std::array<Reading, FANS> own{cpuTemp, gpuTemp};
    // With either reading missing there is no hotter one: the unread unit might be it.
    const Reading hotter = cpuTemp && gpuTemp ? std::max(cpuTemp, gpuTemp) : std::nullopt;
    for (int fanIdx = 0; fanIdx < FANS; ++fanIdx) {
        const FanSetup& setup = _setups.at(fanIdx);
        const Reading reading = setup.followsHotter ? hotter : own.at(fanIdx);
        // Clamped while still 64 bits wide, so the cast cannot overflow: -5 becomes 0.
        const std::optional<int> temperature =
            reading ? std::optional(static_cast<int>(
                          std::clamp<std::int64_t>(*reading, 0, FanCurve::MAX_TEMPERATURE)))
                    : std::nullopt;
        if (setup.control == FanSetup::Control::Ceiling)
            _followedBoosts.at(fanIdx) =
                _ceilings.at(fanIdx).step(temperature, setup.ceiling, seconds);
        else if (setup.control == FanSetup::Control::Curve && temperature)
            _followedBoosts.at(fanIdx) = _followers.at(fanIdx).follow(setup.curve, *temperature);
    }
}

std::optional<int> CustomBoosts::boost(int fanIdx) const {
    return followsTemperature(fanIdx) ? _followedBoosts.at(fanIdx)
                                      : std::optional(_setups.at(fanIdx).boost);
}

void CustomBoosts::restart() {
    for (CurveFollower& follower : _followers)
        follower.reset();
    for (CeilingControl& ceiling : _ceilings)
        ceiling.reset();
    // Until the next follow(), boost() then gives nothing for a fan on a curve or ceiling.
    _followedBoosts = {};
}
