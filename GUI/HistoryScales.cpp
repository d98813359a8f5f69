#include "HistoryScales.h"

#include <algorithm>

namespace {

// The top of an axis of GRID_STEPS steps that holds `highest`: each step at least `leastStep`,
// and a multiple of `roundTo`, so that the labels stay round.
double axisTop(std::int64_t highest, std::int64_t leastStep, std::int64_t roundTo) {
    const std::int64_t perStep = HistoryScales::GRID_STEPS * roundTo;
    const std::int64_t step = std::max(leastStep, (highest + perStep - 1) / perStep * roundTo);
    return static_cast<double>(step * HistoryScales::GRID_STEPS);
}

} // namespace

HistoryScales HistoryScales::ofSamples(const History& history, int first) {
    return HistoryScales().with(history, first);
}

HistoryScales HistoryScales::with(const History& history, int first) const {
    HistoryScales scales = *this;
    for (int index = first; index < history.size(); ++index) {
        const History::Readings& readings = history.sample(index).readings;
        scales._hottest =
            std::max({scales._hottest, readings.gpuTemp.value_or(0), readings.cpuTemp.value_or(0)});
        scales._fastest =
            std::max({scales._fastest, readings.gpuRpm.value_or(0), readings.cpuRpm.value_or(0)});
    }
    return scales;
}

double HistoryScales::temperatureTop() const {
    return axisTop(_hottest, 20, 10);
}

double HistoryScales::rpmTop() const {
    return axisTop(_fastest, 1000, 500);
}

bool HistoryScales::sameTopsAs(const HistoryScales& other) const {
    return temperatureTop() == other.temperatureTop() && rpmTop() == other.rpmTop();
}
