#pragma once

#include <cstdint>
#include <random>

// The heat the simulated laptop's CPU and GPU produce over time. `Everyday` alternates idle,
// office and gaming phases of a minute or two, with short bursts on top; `Gaming` and `Office` hold
// one of those phases, bursts and all, for as long as they last; `Stress` is a sustained full load
// such as a benchmark. The sequence is fixed by the seed.
class Workload {
public:
    enum class Profile { Everyday, Gaming, Office, Stress };

    struct Power {
        double cpuWatts;
        double gpuWatts;
    };

    explicit Workload(std::uint32_t seed, Profile profile = Profile::Everyday);

    void setProfile(Profile profile);
    Power current() const;
    void advance(double seconds);

private:
    enum class Phase { Idle, Office, Gaming, Stress };

    double uniform(double low, double high);
    void startPhase();
    void rollBurst();

    std::mt19937 _rng;
    Profile _profile;
    Phase _phase = Phase::Idle;
    double _clock = 0;
    double _phaseEnd = 0;
    double _burstEnd = 0;
    double _nextBurstRoll = 0;
};
