#include "HistoryPlot.h"

#include "AppColors.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

using std::chrono::milliseconds;

namespace {

struct Series {
    const char* name;
    Reading History::Readings::*reading;
    const Colors& color;
    Qt::PenStyle style;
    bool onRpmAxis;
};

constexpr int GRID_STEPS = 5;
constexpr double LINE_WIDTH = 1.5;
constexpr int TICK_LENGTH = 4;
constexpr int LABELLED_MINUTES = 10;
// Samples further apart than this are not joined: the program was asleep or stalled between them.
constexpr milliseconds LONGEST_STEP{3000};
// How far from the pointer, in pixels, a sample or an event is still shown by the readout.
constexpr double SAMPLE_REACH = 8;
constexpr double EVENT_REACH = 4;
constexpr int EVENT_LABEL_WIDTH = 160;
constexpr int LABEL_GAP = 3;
constexpr int LEGEND_LINE = 18;
const QString MISSING_MARK = "--";

const std::array<Series, 4> SERIES{{
    {"GPU °C", &History::Readings::gpuTemp, Colors::GREEN, Qt::SolidLine, false},
    {"CPU °C", &History::Readings::cpuTemp, Colors::BLUE, Qt::SolidLine, false},
    {"GPU RPM", &History::Readings::gpuRpm, Colors::GREEN, Qt::DashLine, true},
    {"CPU RPM", &History::Readings::cpuRpm, Colors::BLUE, Qt::DashLine, true},
}};

QColor colorOf(History::EventKind kind) {
    return kind == History::EventKind::Failsafe ? Colors::RED.color() : Colors::YELLOW.color();
}

// The top of an axis of GRID_STEPS steps that holds `highest`: each step at least `leastStep`,
// and a multiple of `roundTo`, so that the labels stay round.
double axisTop(std::int64_t highest, std::int64_t leastStep, std::int64_t roundTo) {
    const std::int64_t perStep = GRID_STEPS * roundTo;
    const std::int64_t step = std::max(leastStep, (highest + perStep - 1) / perStep * roundTo);
    return static_cast<double>(step * GRID_STEPS);
}

QString localTime(milliseconds at, const QString& format) {
    return QDateTime::fromMSecsSinceEpoch(at.count()).toString(format);
}

QString valueText(const Reading& reading) {
    return reading ? QString::number(*reading) : MISSING_MARK;
}

QString sampleReadout(const History::Sample& sample) {
    const History::Readings& readings = sample.readings;
    return QString::fromUtf8("%1\nGPU %2 °C, %3 RPM\nCPU %4 °C, %5 RPM")
        .arg(localTime(sample.at, "HH:mm:ss"), valueText(readings.gpuTemp),
             valueText(readings.gpuRpm), valueText(readings.cpuTemp), valueText(readings.cpuRpm));
}

QPen penOf(const Series& series) {
    return QPen(series.color.color(), LINE_WIDTH, series.style, Qt::SquareCap, Qt::BevelJoin);
}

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

void drawRun(QPainter& painter, const QPolygonF& run) {
    if (run.size() == 1)
        painter.drawPoint(run.front());
    else if (run.size() > 1)
        painter.drawPolyline(thinnedToColumns(run));
}

} // namespace

HistoryPlot::HistoryPlot(const History& history, QWidget* parent)
    : QWidget(parent), _history(history) {
    setMouseTracking(true);
    setMinimumSize(360, 200);
}

void HistoryPlot::historyChanged() {
    if (isVisible() && !window()->isMinimized())
        update();
}

QRectF HistoryPlot::plotArea() const {
    const QFontMetrics metrics = fontMetrics();
    const double left = metrics.horizontalAdvance("150") + 8;
    const double right = metrics.horizontalAdvance("10000") + 8;
    const double top = metrics.height() + 8;
    const double bottom = metrics.height() + TICK_LENGTH + 4;
    return QRectF(left, top, width() - left - right, height() - top - bottom);
}

HistoryPlot::Frame HistoryPlot::frame() const {
    milliseconds end = _history.isEmpty() ? milliseconds{0} : _history.newest().at;
    if (_history.eventCount() > 0)
        end = std::max(end, _history.event(_history.eventCount() - 1).at);
    return {plotArea(), end - SPAN};
}

double HistoryPlot::Frame::xOf(milliseconds at) const {
    const double fraction =
        static_cast<double>((at - start).count()) / static_cast<double>(SPAN.count());
    return area.left() + area.width() * fraction;
}

milliseconds HistoryPlot::Frame::timeAt(double x) const {
    const double fraction = (x - area.left()) / area.width();
    return start + milliseconds(std::llround(fraction * static_cast<double>(SPAN.count())));
}

double HistoryPlot::Frame::yOf(std::int64_t value, double top) const {
    return area.bottom() - area.height() * std::clamp(static_cast<double>(value), 0.0, top) / top;
}

double HistoryPlot::xOf(milliseconds at) const {
    return frame().xOf(at);
}

int HistoryPlot::firstSampleFrom(milliseconds at) const {
    int low = 0;
    int high = _history.size();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (_history.sample(middle).at < at)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

std::optional<int> HistoryPlot::sampleNear(const Frame& frame, int x) const {
    const int after = firstSampleFrom(frame.timeAt(x));
    const int shownFrom = firstSampleFrom(frame.start);
    std::optional<int> nearest;
    double nearestDistance = SAMPLE_REACH;
    for (const int index : {after - 1, after}) {
        if (index < shownFrom || index >= _history.size())
            continue;
        const double distance = std::abs(frame.xOf(_history.sample(index).at) - x);
        if (distance <= nearestDistance) {
            nearest = index;
            nearestDistance = distance;
        }
    }
    return nearest;
}

QString HistoryPlot::readoutAt(int x) const {
    const Frame shown = frame();
    if (x < shown.area.left() || x > shown.area.right())
        return {};
    QStringList lines;
    if (const std::optional<int> nearest = sampleNear(shown, x))
        lines << sampleReadout(_history.sample(*nearest));
    for (int index = 0; index < _history.eventCount(); ++index) {
        const History::Event& event = _history.event(index);
        if (std::abs(shown.xOf(event.at) - x) <= EVENT_REACH)
            lines << event.text;
    }
    return lines.join('\n');
}

QString HistoryPlot::readout() const {
    return _pointer ? readoutAt(_pointer->x()) : QString();
}

void HistoryPlot::mouseMoveEvent(QMouseEvent* event) {
    _pointer = event->position().toPoint();
    update();
    QWidget::mouseMoveEvent(event);
}

void HistoryPlot::leaveEvent(QEvent* event) {
    _pointer.reset();
    update();
    QWidget::leaveEvent(event);
}

HistoryPlot::Scales HistoryPlot::scalesOfShownSamples(const Frame& frame) const {
    std::int64_t hottest = 0;
    std::int64_t fastest = 0;
    for (int index = firstSampleFrom(frame.start); index < _history.size(); ++index) {
        const History::Readings& readings = _history.sample(index).readings;
        hottest = std::max({hottest, readings.gpuTemp.value_or(0), readings.cpuTemp.value_or(0)});
        fastest = std::max({fastest, readings.gpuRpm.value_or(0), readings.cpuRpm.value_or(0)});
    }
    return {axisTop(hottest, 20, 10), axisTop(fastest, 1000, 500)};
}

void HistoryPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Frame shown = frame();
    const Scales scales = scalesOfShownSamples(shown);
    paintGrid(painter, shown, scales);
    paintLegend(painter, shown);
    if (_history.isEmpty() && _history.eventCount() == 0) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(shown.area, Qt::AlignCenter, "No readings yet");
        return;
    }
    paintTimeAxis(painter, shown);
    paintEvents(painter, shown);
    for (const Series& series : SERIES) {
        painter.setPen(penOf(series));
        paintSeries(painter, shown, series.reading,
                    series.onRpmAxis ? scales.rpm : scales.temperature);
    }
    paintReadout(painter, shown);
}

void HistoryPlot::paintGrid(QPainter& painter, const Frame& frame, const Scales& scales) const {
    const QRectF& area = frame.area;
    const QFontMetrics metrics = fontMetrics();
    for (int step = 0; step <= GRID_STEPS; ++step) {
        const double y = area.bottom() - area.height() * step / GRID_STEPS;
        painter.setPen(QPen(Colors::GREY.color(), 1, Qt::DotLine));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(palette().color(QPalette::WindowText));
        const double baseline = y + metrics.ascent() / 2.0 - 1;
        const QString temperature = QString::number(scales.temperature * step / GRID_STEPS);
        painter.drawText(
            QPointF(area.left() - metrics.horizontalAdvance(temperature) - 4, baseline),
            temperature);
        painter.drawText(QPointF(area.right() + 4, baseline),
                         QString::number(scales.rpm * step / GRID_STEPS));
    }
}

void HistoryPlot::paintTimeAxis(QPainter& painter, const Frame& frame) const {
    const QRectF& area = frame.area;
    const QFontMetrics metrics = fontMetrics();
    const milliseconds firstMinute = std::chrono::ceil<std::chrono::minutes>(frame.start);
    for (milliseconds minute = firstMinute; minute <= frame.end();
         minute += std::chrono::minutes(1)) {
        const double x = frame.xOf(minute);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + TICK_LENGTH));
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(minute.count());
        if (local.time().minute() % LABELLED_MINUTES != 0)
            continue;
        const QString label = local.toString("HH:mm");
        const double labelWidth = metrics.horizontalAdvance(label);
        const double left = std::clamp(x - labelWidth / 2, 0.0, width() - labelWidth);
        painter.drawText(QPointF(left, height() - metrics.descent() - 1), label);
        painter.setPen(QPen(Colors::GREY.color(), 1, Qt::DotLine));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
}

void HistoryPlot::paintEvents(QPainter& painter, const Frame& frame) const {
    const QRectF& area = frame.area;
    const QFontMetrics metrics = fontMetrics();
    // From the newest, whose label goes first: an older label that would cover it is left out,
    // and the readout gives its text.
    double labelLimit = area.right();
    for (int index = _history.eventCount() - 1; index >= 0; --index) {
        const History::Event& event = _history.event(index);
        const double x = frame.xOf(event.at);
        if (x < area.left())
            break;
        painter.setPen(QPen(colorOf(event.kind), 1, Qt::DashDotLine));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        const QString label = metrics.elidedText(event.text, Qt::ElideRight, EVENT_LABEL_WIDTH);
        const double labelWidth = metrics.horizontalAdvance(label);
        const double left =
            x + LABEL_GAP + labelWidth <= labelLimit ? x + LABEL_GAP : x - LABEL_GAP - labelWidth;
        if (left < area.left() || left + labelWidth > labelLimit)
            continue;
        painter.drawText(QPointF(left, area.top() + metrics.ascent() + 2), label);
        labelLimit = std::min(left, x) - LABEL_GAP;
    }
}

void HistoryPlot::paintSeries(QPainter& painter, const Frame& frame,
                              Reading History::Readings::*reading, double top) const {
    QPolygonF run;
    std::optional<milliseconds> previousAt;
    for (int index = firstSampleFrom(frame.start); index < _history.size(); ++index) {
        const History::Sample& sample = _history.sample(index);
        const Reading& value = sample.readings.*reading;
        const bool followsClosely = previousAt && sample.at - *previousAt <= LONGEST_STEP;
        previousAt = sample.at;
        if (!value || !followsClosely) {
            drawRun(painter, run);
            run.clear();
        }
        if (value)
            run << QPointF(frame.xOf(sample.at), frame.yOf(*value, top));
    }
    drawRun(painter, run);
}

void HistoryPlot::paintLegend(QPainter& painter, const Frame& frame) const {
    const QFontMetrics metrics = fontMetrics();
    const double middle = metrics.height() / 2.0 + 2;
    double x = frame.area.left();
    for (const Series& series : SERIES) {
        painter.setPen(penOf(series));
        painter.drawLine(QPointF(x, middle), QPointF(x + LEGEND_LINE, middle));
        x += LEGEND_LINE + LABEL_GAP;
        const QString name = QString::fromUtf8(series.name);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPointF(x, middle + metrics.ascent() / 2.0 - 1), name);
        x += metrics.horizontalAdvance(name) + 3 * LABEL_GAP;
    }
}

void HistoryPlot::paintReadout(QPainter& painter, const Frame& frame) const {
    const QString text = readout();
    if (text.isEmpty())
        return;
    const QRectF& area = frame.area;
    painter.setPen(QPen(Colors::WHITE.color(), 1, Qt::DotLine));
    painter.drawLine(QPointF(_pointer->x(), area.top()), QPointF(_pointer->x(), area.bottom()));

    const QFontMetrics metrics = fontMetrics();
    QRect box = metrics.boundingRect(QRect(0, 0, width(), height()), Qt::AlignLeft, text)
                    .adjusted(-4, -3, 4, 3);
    // Beside the pointer, on the side where it fits.
    const int left = _pointer->x() + 12 + box.width() <= width() ? _pointer->x() + 12
                                                                 : _pointer->x() - 12 - box.width();
    const int top = std::clamp(_pointer->y() + 12, 0, std::max(0, height() - box.height()));
    box.moveTo(std::max(0, left), top);
    painter.setPen(Colors::GREY.color());
    painter.setBrush(Colors::DARK_GREY.color());
    painter.drawRect(box);
    painter.setPen(Colors::WHITE.color());
    painter.drawText(box.adjusted(4, 3, -4, -3), Qt::AlignLeft, text);
}
