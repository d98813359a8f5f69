#pragma once

#include <chrono>
#include <vector>

// The time axis of the history plot. It spans what has been recorded, from a few minutes up to
// the hour, so that the first minutes after the start fill the plot rather than a sliver at the
// right of an empty hour: it starts with the oldest time and grows by steps that read well, and
// from the hour on it ends with the newest. Its ticks fall on round times of the local clock,
// as far apart as the plot's width leaves room for their labels.
class HistoryTimeAxis {
public:
    static constexpr std::chrono::milliseconds LEAST_SPAN = std::chrono::minutes(5);
    static constexpr std::chrono::milliseconds LONGEST_SPAN = std::chrono::hours(1);

    struct Tick {
        std::chrono::milliseconds at;
        bool labelled;
    };

    // The axis of what was recorded from `first` to `last`.
    static HistoryTimeAxis covering(std::chrono::milliseconds first,
                                    std::chrono::milliseconds last);

    std::chrono::milliseconds start() const { return _start; }
    std::chrono::milliseconds span() const { return _span; }
    std::chrono::milliseconds end() const { return _start + _span; }

    // The ticks of an axis `length` pixels long whose labels are each at most `labelWidth`
    // pixels wide, in their order.
    std::vector<Tick> ticks(double length, double labelWidth) const;

private:
    HistoryTimeAxis(std::chrono::milliseconds start, std::chrono::milliseconds span)
        : _start(start), _span(span) {}

    std::chrono::milliseconds _start;
    std::chrono::milliseconds _span;
};
