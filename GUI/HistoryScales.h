#pragma once

#include "History.h"

#include <cstdint>

// The highest values of the history plot's two axes: round steps of its grid that hold the
// highest readings of the samples shown. Kept as samples are added, as between two slides of the
// time axis none passes out of the plot.
class HistoryScales {
public:
    static constexpr int GRID_STEPS = 5;

    // Of the samples of `history` from `first` on.
    static HistoryScales ofSamples(const History& history, int first);
    // With the samples of `history` from `first` on as well.
    HistoryScales with(const History& history, int first) const;

    double temperatureTop() const;
    double rpmTop() const;
    bool sameTopsAs(const HistoryScales& other) const;

private:
    std::int64_t _hottest = 0;
    std::int64_t _fastest = 0;
};
