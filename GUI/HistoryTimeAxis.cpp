#include "HistoryTimeAxis.h"

#include <QDateTime>

#include <algorithm>
#include <array>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// The spans the axis grows through: each step a round part of the hour.
constexpr std::array<milliseconds, 7> SPANS{5min, 10min, 15min, 20min, 30min, 45min, 60min};

// Labels at round times of the clock, with ticks between them.
struct Steps {
    milliseconds label;
    milliseconds tick;
};
constexpr std::array<Steps, 7> STEPS{{{1min, 15s},
                                      {2min, 30s},
                                      {5min, 1min},
                                      {10min, 1min},
                                      {15min, 5min},
                                      {30min, 5min},
                                      {60min, 10min}}};

// How far apart labels are at the least, in widths of a label.
constexpr double LABEL_SPACING = 2;

// What the local clock reads at `at`, as milliseconds since the epoch: the round times of the
// clock are multiples of a step in it, even in a zone off by a half hour.
milliseconds localClock(milliseconds at) {
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(at.count());
    return at + std::chrono::seconds(utc.offsetFromUtc());
}

} // namespace

HistoryTimeAxis HistoryTimeAxis::covering(milliseconds first, milliseconds last) {
    const milliseconds recorded = last - first;
    if (recorded >= LONGEST_SPAN)
        return {last - LONGEST_SPAN, LONGEST_SPAN};
    const auto span = std::find_if(SPANS.begin(), SPANS.end(),
                                   [recorded](milliseconds s) { return s >= recorded; });
    return {first, *span};
}

std::vector<HistoryTimeAxis::Tick> HistoryTimeAxis::ticks(double length, double labelWidth) const {
    const double pixelsPerMs = length / static_cast<double>(_span.count());
    const auto roomy = std::find_if(STEPS.begin(), STEPS.end(), [&](const Steps& steps) {
        return static_cast<double>(steps.label.count()) * pixelsPerMs >= LABEL_SPACING * labelWidth;
    });
    const Steps steps = roomy == STEPS.end() ? STEPS.back() : *roomy;

    // The clock's offset of the start holds for the whole axis: an hour at most, in which a change
    // of the clock would only shift the ticks.
    const milliseconds offset = localClock(_start) - _start;
    std::vector<Tick> ticks;
    const milliseconds firstTick =
        (localClock(_start) + steps.tick - 1ms) / steps.tick * steps.tick;
    for (milliseconds local = firstTick; local - offset <= end(); local += steps.tick)
        ticks.push_back({local - offset, local % steps.label == 0ms});
    return ticks;
}
