/*
 * Turns a seeded random stream into CPU and GPU watts over time. advance() moves the clock and
 * draws a new phase or burst when one is due, while current() only computes from that state. All
 * draws share one generator, so an added or reordered draw shifts everything after it.
 */
#include "Workload.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double BURST_FACTOR = 1.4;
constexpr double BURST_CHANCE_PER_SECOND = 0.05;
constexpr double WOBBLE = 0.08;
constexpr double WOBBLE_PERIOD_S = 47;

} // namespace

Workload::Workload(std::uint32_t seed, Profile profile) : _rng(seed), _profile(profile) {
    startPhase();
}

void Workload::setProfile(Profile profile) {
    _profile = profile;
    startPhase();
}

// std::mt19937's output is the same everywhere, unlike the standard distributions.
double Workload::uniform(double low, double high) {
    return low + (high - low) * (static_cast<double>(_rng()) / 4294967296.0);
}

void Workload::startPhase() {
    // Ends a running burst, so it can't carry over into the new phase.
    _burstEnd = _clock;
    if (_profile != Profile::Everyday) {
        _phase = _profile == Profile::Gaming   ? Phase::Gaming
                 : _profile == Profile::Office ? Phase::Office
                                               : Phase::Stress;
        // The clock never gets there, so the phase holds until setProfile().
        _phaseEnd = INFINITY;
        return;
    }
    const double pick = uniform(0, 1);
    _phase = pick < 0.3 ? Phase::Idle : pick < 0.7 ? Phase::Office : Phase::Gaming;
    _phaseEnd = _clock + uniform(30, 120);
}

void Workload::rollBurst() {
    _nextBurstRoll = _clock + 1;
    const bool bursty = _phase == Phase::Office || _phase == Phase::Gaming;
    // The draw comes last, so idle, stress and running bursts use up no random number.
    if (bursty && _clock >= _burstEnd && uniform(0, 1) < BURST_CHANCE_PER_SECOND)
        _burstEnd = _clock + uniform(3, 10);
}

void Workload::advance(double seconds) {
    _clock += seconds;
    if (_clock >= _phaseEnd)
        startPhase();
    if (_clock >= _nextBurstRoll)
        rollBurst();
}

Workload::Power Workload::current() const {
    Power base{};
    switch (_phase) {
    case Phase::Idle:
        base = {8, 6};
        break;
    case Phase::Office:
        base = {22, 14};
        break;
    case Phase::Gaming:
        base = {45, 78};
        break;
    case Phase::Stress:
        return {65, 110};
    }
    const double wobble = 1 + WOBBLE * std::sin(2 * std::numbers::pi * _clock / WOBBLE_PERIOD_S);
    // A gaming burst at the wobble's crest gives 45 * 1.08 * 1.4 = 68.04 W for the CPU, above the
    // 65 W of Stress.
    const double factor = wobble * (_clock < _burstEnd ? BURST_FACTOR : 1);
    return {base.cpuWatts * factor, base.gpuWatts * factor};
}
