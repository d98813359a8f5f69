#include "HistorySeries.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double LINE_WIDTH = 1.5;
// How much of white is mixed into a unit's colour for its fan speed.
constexpr double RPM_LIGHTENING = 0.4;

// Of the points of a run that fall in one pixel's column, the first, the lowest, the highest and
// the last, in their order: the line looks the same with a fraction of the points to stroke, an
// hour's samples being several to a pixel.
QPolygonF thinnedToColumns(const QPolygonF& run) {
    QPolygonF kept;
    const auto byHeight = [](const QPointF& one, const QPointF& other) {
        return one.y() < other.y();
    };
    for (auto begin = run.begin(); begin != run.end();) {
        const double column = std::floor(begin->x());
        const auto end = std::find_if(begin, run.end(), [column](const QPointF& point) {
            return std::floor(point.x()) != column;
        });
        const auto [lowest, highest] = std::minmax_element(begin, end, byHeight);
        std::array<QPolygonF::const_iterator, 4> chosen{begin, lowest, highest, end - 1};
        std::sort(chosen.begin(), chosen.end());
        const auto last = std::unique(chosen.begin(), chosen.end());
        std::for_each(chosen.begin(), last, [&kept](auto point) { kept << *point; });
        begin = end;
    }
    return kept;
}

} // namespace

const std::array<HistorySeries, 4> HistorySeries::ALL{{
    {"GPU °C", &History::Readings::gpuTemp, Colors::GREEN, false},
    {"CPU °C", &History::Readings::cpuTemp, Colors::BLUE, false},
    {"GPU RPM", &History::Readings::gpuRpm, Colors::GREEN, true},
    {"CPU RPM", &History::Readings::cpuRpm, Colors::BLUE, true},
}};

QPen HistorySeries::pen() const {
    QColor shade = color.color();
    if (onRpmAxis) {
        const auto lighter = [](int component) {
            return static_cast<int>(std::lround(component + (255 - component) * RPM_LIGHTENING));
        };
        shade.setRgb(lighter(shade.red()), lighter(shade.green()), lighter(shade.blue()));
    }
    return QPen(shade, LINE_WIDTH, onRpmAxis ? Qt::DashLine : Qt::SolidLine, Qt::SquareCap,
                Qt::BevelJoin);
}

double HistorySeries::lengthOf(const QPolygonF& run, double lengthBefore) {
    const QPolygonF line = thinnedToColumns(run);
    double length = lengthBefore;
    for (qsizetype index = 0; index + 1 < line.size(); ++index)
        length += QLineF(line[index], line[index + 1]).length();
    return length;
}

void HistorySeries::drawRun(QPainter& painter, const QPolygonF& run, bool fromTheEnd,
                            double drawnFrom, double drawnTo, double lengthBefore) {
    if (run.size() == 1) {
        painter.drawPoint(run.front());
        return;
    }
    if (run.size() < 2)
        return;
    QPolygonF line = thinnedToColumns(run);
    if (fromTheEnd)
        std::reverse(line.begin(), line.end());
    // From the last point before the part drawn up to the first after it, in the line's order.
    const auto outside = [&](const QPointF& point) {
        return fromTheEnd ? point.x() > drawnTo : point.x() < drawnFrom;
    };
    const auto beyond = [&](const QPointF& point) {
        return fromTheEnd ? point.x() < drawnFrom : point.x() > drawnTo;
    };
    const auto inside = std::find_if_not(line.cbegin(), line.cend(), outside);
    const auto first = inside == line.cbegin() ? inside : inside - 1;
    const auto after = std::find_if(inside, line.cend(), beyond);
    const auto end = after == line.cend() ? after : after + 1;
    if (end - first < 2)
        return;
    // The dashes go on from where they are at that point, as they are measured along the line.
    double before = lengthBefore;
    for (auto point = line.cbegin(); point != first; ++point)
        before += QLineF(*point, *(point + 1)).length();
    const QPen kept = painter.pen();
    if (before > 0) {
        QPen pen = kept;
        pen.setDashOffset(pen.dashOffset() + before / pen.widthF());
        painter.setPen(pen);
    }
    painter.drawPolyline(&*first, static_cast<int>(end - first));
    painter.setPen(kept);
}
