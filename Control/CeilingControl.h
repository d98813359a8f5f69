#pragma once

#include <optional>

// One fan's least boost that holds a temperature at or under a ceiling: a PI law on how far the
// temperature is above a target just under the ceiling, quiet within a dead band around it. The
// boost rises quickly but falls slowly, so that a short lull does not let the heat back in, and
// it moves only by steps large enough to be worth sending, so that it does not hunt.
class CeilingControl {
public:
    static constexpr int MAX_BOOST = 120;
    static constexpr int LOWEST_CEILING = 50;
    // One degree under each unit's fail-safe limit, which stays above any ceiling.
    static constexpr int HIGHEST_GPU_CEILING = 84;
    static constexpr int HIGHEST_CPU_CEILING = 94;

    // The target sits this far under the ceiling: the readings are whole degrees, and a game's
    // heat overshoots by a couple of degrees before a boost that rises catches it. On the
    // simulated laptop's everyday workload, 3 rather than 1 takes a tenth off the time above
    // the ceiling for a few percent more fan speed.
    static constexpr int TARGET_MARGIN = 3;
    // Within this many degrees of the target, the temperature counts as on it: the boost holds.
    static constexpr int DEAD_BAND = 1;
    // Boost per degree above the target. On the simulated laptop a boost step moves the GPU's
    // settled temperature by about 0.1 °C under a game's load, so 20 per degree is a loop gain of
    // about 2: the heat sink lags the load by half a minute, and a boost that waits for it to
    // show the heat comes too late (8 per degree left a fifth more time above the ceiling).
    static constexpr double PROPORTIONAL = 20;
    // Boost per degree-second: the integral catches up with a heat sink that takes half a minute
    // or so to settle.
    static constexpr double INTEGRAL = 0.25;
    // The boost rises by at most this much a second: fast enough to meet a burst of load, slow
    // enough that a single hot reading does not send the fan to its maximum.
    static constexpr double RISE_PER_S = 10;
    // ... and falls by at most this much, so that the fan quietens over a couple of minutes.
    static constexpr double FALL_PER_S = 1;
    // A boost closer than this to the one held is not worth a change the user hears.
    static constexpr int LEAST_CHANGE = 3;

    // The highest ceiling the fan `fanIdx` (the thermal facade's index) may be given.
    static int highestCeiling(int fanIdx);

    // The boost after `seconds` more at `temperature` (°C) under `ceiling`; without a temperature,
    // MAX_BOOST until one comes back.
    int step(std::optional<int> temperature, int ceiling, double seconds);
    // Starts afresh: the next step's boost is the PI law's at once, without the rise bound.
    void reset();

private:
    double _integral = 0;
    // The boost as the rise and fall bounds let it move, before LEAST_CHANGE; none after reset().
    std::optional<double> _output;
    int _held = 0;
};
