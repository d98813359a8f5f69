/*
 * Draws the history in three kept images, laid over each other at each paint: the grid and legend,
 * the time axis and events, and the series' lines. bringLayersUpToDate() compares the history with
 * _drawn, the state of the last drawing, and then moves and patches the images or draws them all
 * again. Both historyChanged() and paintEvent() go through it, so whichever comes first does the
 * work and the other finds little left. The readout by the pointer is in no image and is painted
 * on top each time.
 */
#include "HistoryPlot.h"

#include "AppColors.h"
#include "HistoryLegend.h"
#include "HistorySeries.h"
#include "HistorySeriesLayer.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>
#include <QTime>
#include <QWindow>

#include <algorithm>
#include <cmath>

using std::chrono::milliseconds;

namespace {

constexpr int TICK_LENGTH = 4;
// How far from the pointer, in pixels, a sample or an event is still shown by the readout.
constexpr double SAMPLE_REACH = 8;
constexpr double EVENT_REACH = 4;
// How opaque the tag under an event's label is, of 255.
constexpr int TAG_ALPHA = 48;
const QString MISSING_MARK = "--";
const QString TIME_FORMAT = "HH:mm";
QColor colorOf(History::EventKind kind) {
    return kind == History::EventKind::Failsafe ? Colors::RED.color() : Colors::YELLOW.color();
}

QString localTime(milliseconds at, const QString& format) {
    return QDateTime::fromMSecsSinceEpoch(at.count()).toString(format);
}

// A reading that could not be taken is shown as a mark, so that it is not mistaken for 0.
QString valueText(const Reading& reading) {
    return reading ? QString::number(*reading) : MISSING_MARK;
}

QString sampleReadout(const History::Sample& sample) {
    const History::Readings& readings = sample.readings;
    return QString::fromUtf8("%1\nGPU %2 °C, %3 RPM\nCPU %4 °C, %5 RPM")
        .arg(localTime(sample.at, "HH:mm:ss"), valueText(readings.gpuTemp),
             valueText(readings.gpuRpm), valueText(readings.cpuTemp), valueText(readings.cpuRpm));
}

} // namespace

HistoryPlot::HistoryPlot(const History& history, QWidget* parent)
    : QWidget(parent), _history(history), _series(history) {
    // The layers cover it whole, the window's background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and the readout would not follow
    // the pointer.
    setMouseTracking(true);
    setMinimumSize(360, 200);
}

// Returning early loses nothing: _drawn still tells what was drawn last, so the next call takes in
// all that came since.
void HistoryPlot::historyChanged() {
    // A window that is covered is drawn once it is exposed again, from what it keeps.
    const QWindow* shownIn = window()->windowHandle();
    if (!isVisible() || window()->isMinimized() || !shownIn || !shownIn->isExposed())
        return;
    const QRegion changed = bringLayersUpToDate();
    // The readout may reach anywhere over the plot, and its text can change as the lines move
    // under a resting pointer, so the whole widget is painted.
    if (_pointer)
        update();
    else if (!changed.isEmpty())
        update(changed);
}

// Measured on first use and kept until changeEvent() drops it. The left margin has to hold the
// temperature figures of the grid and the right one the RPM figures, hence the two sample texts.
const HistoryPlot::Margins& HistoryPlot::margins() const {
    if (!_margins) {
        const QFontMetrics metrics = fontMetrics();
        _margins = {metrics.horizontalAdvance("150") + 8.0,
                    metrics.horizontalAdvance("10000") + 8.0, metrics.height() + 6.0,
                    LABEL_ROWS * (metrics.height() + 2.0), metrics.height() + TICK_LENGTH + 4.0};
    }
    return *_margins;
}

QRectF HistoryPlot::labelBand() const {
    const Margins& around = margins();
    return QRectF(around.left, around.top, width() - around.left - around.right, around.band);
}

QRectF HistoryPlot::plotArea() const {
    const QRectF band = labelBand();
    const double bottom = margins().bottom;
    return QRectF(band.left(), band.bottom() + 2, band.width(),
                  height() - band.bottom() - 2 - bottom);
}

// Worked out afresh on each call, so that a new sample, another size or another pixel ratio is
// taken in without anything to reset.
HistoryFrame HistoryPlot::frame() const {
    return HistoryFrame::of(_history, plotArea(), devicePixelRatioF());
}

double HistoryPlot::xOf(milliseconds at) const {
    return frame().xOf(at);
}

// Searches back from the newest event, which relies on the events being in order of time. If none
// is that late, the result is eventCount(), and loops that start there do nothing.
int HistoryPlot::firstEventFrom(milliseconds at) const {
    int first = _history.eventCount();
    while (first > 0 && _history.event(first - 1).at >= at)
        --first;
    return first;
}

// Looks at the samples on both sides of the pointer's time. Either index may lie outside the
// history or before what is shown, which the loop checks. With samples 6 pixels away on each side
// the later one wins, as an equal distance replaces the earlier find; with both more than 8 away
// there is none.
std::optional<int> HistoryPlot::sampleNear(const HistoryFrame& frame, int x) const {
    const int after = _history.firstSampleFrom(frame.timeAt(x));
    const int shownFrom = _history.firstSampleFrom(frame.shownFrom());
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

// The nearest sample comes first, then each event in reach, as several marks may stand close
// together. The text is empty outside the area or where nothing is near.
QString HistoryPlot::readoutAt(int x) const {
    const HistoryFrame shown = frame();
    if (x < shown.area().left() || x > shown.area().right())
        return {};
    QStringList lines;
    if (const std::optional<int> nearest = sampleNear(shown, x))
        lines << sampleReadout(_history.sample(*nearest));
    // Starts with the events shown, so that one that has slid out is not read out at the left
    // edge.
    for (int index = firstEventFrom(shown.shownFrom()); index < _history.eventCount(); ++index) {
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

// The count with the first and last times stands for the events shown: bringLayersUpToDate()
// compares it to see whether one came or went without comparing them all.
HistoryPlot::ShownEvents HistoryPlot::shownEvents(const HistoryFrame& frame) const {
    const int first = firstEventFrom(frame.shownFrom());
    const int count = _history.eventCount() - first;
    if (count == 0)
        return {};
    return {count, _history.event(first).at, _history.event(_history.eventCount() - 1).at};
}

// Both sample times stay empty when no sample is shown; they are set together, so a test of one
// holds for the other.
HistoryPlot::Drawn HistoryPlot::drawnState(const HistoryFrame& frame,
                                           const HistoryScales& scales) const {
    Drawn drawn{frame, scales, shownEvents(frame), {}, {}};
    const int first = _history.firstSampleFrom(frame.shownFrom());
    if (first < _history.size()) {
        drawn.oldestAt = _history.sample(first).at;
        drawn.newestAt = _history.newest().at;
    }
    return drawn;
}

void HistoryPlot::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        // Colours, fonts and sizes are all baked into the images. Without a drawn state the next
        // paint draws every layer again, with margins measured in the new font.
        _drawn.reset();
        _margins.reset();
    }
    QWidget::changeEvent(event);
}

void HistoryPlot::paintEvent(QPaintEvent* event) {
    // May change pixels outside the part this event paints, for instance when samples came while
    // the window was covered.
    const QRegion changed = bringLayersUpToDate();
    const QRegion notPaintedNow = changed.subtracted(event->region());
    // Painting is clipped to the event's region, so the rest is asked for in another event. That
    // one finds the layers up to date unless the history has changed again, so the requests come
    // to an end.
    if (!notPaintedNow.isEmpty())
        update(notPaintedNow);
    QPainter painter(this);
    // The order matters: the first image is opaque and would hide the others, and the lines go
    // over the grid and the event marks.
    painter.drawImage(QPointF(0, 0), _fixed);
    painter.drawImage(QPointF(0, 0), _moving);
    painter.drawImage(QPointF(0, 0), _series.image());
    if (_pointer) {
        painter.setRenderHint(QPainter::Antialiasing);
        paintReadout(painter, frame());
    }
}

// Does the least drawing that brings the images to the present history, and returns what changed
// in the widget's coordinates. It falls back to drawing everything where the old pixels are of no
// use; otherwise it slides the lines, redraws the moving layer if needed and patches the lines at
// their two ends.
QRegion HistoryPlot::bringLayersUpToDate() {
    const HistoryFrame shown = frame();
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // There is no drawn state before the first drawing and after a change of palette, font or
    // style.
    if (!_drawn || _fixed.size() != pixels || _fixed.devicePixelRatio() != ratio) {
        drawAllLayers(shown);
        return rect();
    }
    Drawn& drawn = *_drawn;
    const std::int64_t slid = shown.pixelsSlidFrom(drawn.frame);
    const bool sameAxis = shown == drawn.frame;
    // An axis that changed without sliding forwards has another scale or start, and a slide by the
    // image's width or more leaves no old pixel in view.
    if (!sameAxis && (slid <= 0 || slid >= _series.image().width())) {
        drawAllLayers(shown);
        return rect();
    }
    // Samples are added, and the oldest shown may have gone: by a slide of the axis, or as the
    // history let go of it.
    const int newFrom = drawn.newestAt ? _history.firstSampleFrom(*drawn.newestAt + milliseconds(1))
                                       : _history.size();
    const int shownFirst = _history.firstSampleFrom(shown.shownFrom());
    // While the oldest sample shown is the same, the new ones can simply be added to the scales.
    // Once one has gone it may have been the highest, so the scales are worked out again from all
    // that is shown.
    const bool noneGone = sameAxis && shownFirst < _history.size() &&
                          drawn.oldestAt == _history.sample(shownFirst).at;
    const HistoryScales scales = noneGone ? drawn.scales.with(_history, newFrom)
                                          : HistoryScales::ofSamples(_history, shownFirst);
    const Drawn now = drawnState(shown, scales);
    // Another top moves every line and changes the grid's figures. The two tests for samples also
    // guard the code below, which reads the drawn newest time and the present oldest one.
    if (!now.scales.sameTopsAs(drawn.scales) || !drawn.newestAt || !now.newestAt) {
        drawAllLayers(shown);
        return rect();
    }

    QRegion changed;
    // Before the two ends are drawn: those are placed by the new frame and would be moved a second
    // time.
    if (slid > 0)
        _series.slide(static_cast<int>(slid), shown.area());
    // Time ticks and event marks move with the axis, so this layer is cleared and drawn whole, and
    // the whole widget is to be painted.
    if (!sameAxis || !(now.events == drawn.events)) {
        drawMovingLayer(shown);
        changed = rect();
    }
    const QRectF area = shown.area();
    if (slid > 0 || now.oldestAt != drawn.oldestAt) {
        // The lines now start with another sample, at the left of the area.
        const double right = HistorySeriesLayer::changedUpTo(shown, *now.oldestAt);
        changed += _series
                       .drawBetween(shown, now.scales.temperatureTop(), now.scales.rpmTop(),
                                    area.left(), right)
                       .toAlignedRect();
    }
    if (newFrom < _history.size()) {
        // Starts at the last sample drawn before, not at the first new one, as the line between
        // the two is new as well.
        const double left = _series.changedFrom(shown, *drawn.newestAt);
        changed += _series
                       .drawBetween(shown, now.scales.temperatureTop(), now.scales.rpmTop(), left,
                                    _series.changedUpTo(shown))
                       .toAlignedRect();
    }
    // Last, because `drawn` refers to the kept state and the steps above still compare with the
    // old one.
    drawn = now;
    return changed;
}

// Draws everything from nothing and records it in _drawn, from which later calls go on. The images
// are made again only when their size has changed.
void HistoryPlot::drawAllLayers(const HistoryFrame& frame) {
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The fixed layer is opaque, and so copied rather than blended.
    if (_fixed.size() != pixels)
        _fixed = QImage(pixels, QImage::Format_RGB32);
    // With an alpha channel, as the grid underneath has to show through it.
    if (_moving.size() != pixels)
        _moving = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before anything is drawn, so that the painters work in the widget's coordinates whatever
    // the ratio.
    _fixed.setDevicePixelRatio(ratio);
    _moving.setDevicePixelRatio(ratio);
    const Drawn drawn = drawnState(
        frame, HistoryScales::ofSamples(_history, _history.firstSampleFrom(frame.shownFrom())));
    drawFixedLayer(drawn.scales);
    drawMovingLayer(frame);
    _series.clear(pixels, ratio);
    _series.drawBetween(frame, drawn.scales.temperatureTop(), drawn.scales.rpmTop(), 0, width());
    _drawn = drawn;
}

// Holds what depends on the scales, the size and the palette but not on the time, which is why a
// slide of the axis leaves it alone. The fill covers the whole image, as the widget promises to
// paint its background itself.
void HistoryPlot::drawFixedLayer(const HistoryScales& scales) {
    _fixed.fill(palette().color(backgroundRole()));
    QPainter painter(&_fixed);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const HistoryFrame shown = frame();
    paintGrid(painter, shown, scales);
    HistoryLegend::paint(painter, fontMetrics(), shown.area(),
                         palette().color(QPalette::WindowText));
}

void HistoryPlot::drawMovingLayer(const HistoryFrame& frame) {
    // The image is kept between drawings, so the old ticks and marks have to be wiped out first.
    _moving.fill(Qt::transparent);
    QPainter painter(&_moving);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    if (_history.isEmpty() && _history.eventCount() == 0) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(frame.area(), Qt::AlignCenter, "No readings yet");
        return;
    }
    paintTimeAxis(painter, frame);
    paintEvents(painter, frame);
}

// Each line serves both axes, with its temperature at the left and its RPM at the right. Step 0 is
// the bottom and the last step the top; a line halfway up under tops of 100 and 4000 reads 50 and
// 2000.
void HistoryPlot::paintGrid(QPainter& painter, const HistoryFrame& frame,
                            const HistoryScales& scales) const {
    const QRectF& area = frame.area();
    const QFontMetrics metrics = fontMetrics();
    for (int step = 0; step <= HistoryScales::GRID_STEPS; ++step) {
        const double y = area.bottom() - area.height() * step / HistoryScales::GRID_STEPS;
        painter.setPen(QPen(Colors::GREY.color(), 1, Qt::DotLine));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(palette().color(QPalette::WindowText));
        const double baseline = y + metrics.ascent() / 2.0 - 1;
        const QString temperature =
            QString::number(scales.temperatureTop() * step / HistoryScales::GRID_STEPS);
        painter.drawText(
            QPointF(area.left() - metrics.horizontalAdvance(temperature) - 4, baseline),
            temperature);
        painter.drawText(QPointF(area.right() + 4, baseline),
                         QString::number(scales.rpmTop() * step / HistoryScales::GRID_STEPS));
    }
}

void HistoryPlot::paintTimeAxis(QPainter& painter, const HistoryFrame& frame) const {
    const QRectF& area = frame.area();
    const QFontMetrics metrics = fontMetrics();
    // Measured on midnight's text as a sample, for the axis to space its labelled ticks by.
    const double labelWidth = metrics.horizontalAdvance(QTime(0, 0).toString(TIME_FORMAT));
    for (const HistoryTimeAxis::Tick& tick : frame.axis().ticks(area.width(), labelWidth)) {
        const double x = frame.xOf(tick.at);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + TICK_LENGTH));
        if (!tick.labelled)
            continue;
        const QString label = localTime(tick.at, TIME_FORMAT);
        const double width = metrics.horizontalAdvance(label);
        // Centred under the tick but kept inside the widget: a label 40 wide at x = 10 would start
        // at -10 and is put at 0.
        const double left = std::clamp(x - width / 2, 0.0, this->width() - width);
        painter.drawText(QPointF(left, height() - metrics.descent() - 1), label);
        painter.setPen(QPen(Colors::GREY.color(), 1, Qt::DotLine));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
}

// The marks are given from the first event shown on, without leaving any out, so mark i is event
// first + i. paintEvents() relies on this to find a label's event.
EventLabels HistoryPlot::labelsOfEvents(const HistoryFrame& frame) const {
    QList<EventLabels::Mark> marks;
    for (int index = firstEventFrom(frame.shownFrom()); index < _history.eventCount(); ++index) {
        const History::Event& event = _history.event(index);
        marks.append({frame.xOf(event.at), event.text});
    }
    return EventLabels(marks, labelBand(), LABEL_ROWS, QFontMetricsF(font()));
}

QList<EventLabels::Label> HistoryPlot::eventLabels() const {
    return labelsOfEvents(frame()).labels();
}

// All the lines come first and the labels after them, so that no later mark is drawn over a
// label's text.
void HistoryPlot::paintEvents(QPainter& painter, const HistoryFrame& frame) const {
    // Through the band of labels too, so that each label is seen beside its own mark.
    const double top = labelBand().top();
    const int first = firstEventFrom(frame.shownFrom());
    for (int index = first; index < _history.eventCount(); ++index) {
        const History::Event& event = _history.event(index);
        const double x = frame.xOf(event.at);
        painter.setPen(QPen(colorOf(event.kind), 1, Qt::DashDotLine));
        painter.drawLine(QPointF(x, top), QPointF(x, frame.area().bottom()));
    }
    const EventLabels labels = labelsOfEvents(frame);
    for (const EventLabels::Label& label : labels.labels()) {
        const History::Event& event = _history.event(first + label.mark);
        // On a tag that reaches its own mark, which tells it from a neighbouring mark's label.
        const double x = frame.xOf(event.at);
        const double reach = EventLabels::GAP - 1;
        // The tag runs from the mark to just past the text's far end. With a gap of 3 the reach is
        // 2: for a mark at 100, a text from 103 to 160 gets a tag from 100 to 162, and one from 40
        // to 97 a tag from 38 to 100.
        const QRectF tag = label.rect.left() > x
                               ? QRectF(QPointF(x, label.rect.top()), label.rect.bottomRight())
                                     .adjusted(0, 0, reach, 0)
                               : QRectF(label.rect.topLeft(), QPointF(x, label.rect.bottom()))
                                     .adjusted(-reach, 0, 0, 0);
        QColor tint = colorOf(event.kind);
        tint.setAlpha(TAG_ALPHA);
        painter.fillRect(tag, tint);
        painter.setPen(colorOf(event.kind));
        painter.drawText(label.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         label.text);
    }
}

void HistoryPlot::paintReadout(QPainter& painter, const HistoryFrame& frame) const {
    // The text is also empty when the pointer is not over the plot, so past the test below
    // _pointer has a value.
    const QString text = readout();
    if (text.isEmpty())
        return;
    const QRectF& area = frame.area();
    painter.setPen(QPen(Colors::WHITE.color(), 1, Qt::DotLine));
    painter.drawLine(QPointF(_pointer->x(), area.top()), QPointF(_pointer->x(), area.bottom()));

    const QFontMetrics metrics = fontMetrics();
    // Measured with its line breaks, then widened by a margin that is taken off again where the
    // text is drawn.
    QRect box = metrics.boundingRect(QRect(0, 0, width(), height()), Qt::AlignLeft, text)
                    .adjusted(-4, -3, 4, 3);
    // Beside the pointer, on the side where it fits.
    const int left = _pointer->x() + 12 + box.width() <= width() ? _pointer->x() + 12
                                                                 : _pointer->x() - 12 - box.width();
    // The inner maximum keeps the upper limit from falling below 0 when the box is taller than the
    // widget, since std::clamp needs its limits in order.
    const int top = std::clamp(_pointer->y() + 12, 0, std::max(0, height() - box.height()));
    // In a widget 400 wide, a box of 120 at pointer 350 would end at 482, so it goes to the left,
    // at 218. If it fits on neither side it starts at the widget's edge.
    box.moveTo(std::max(0, left), top);
    painter.setPen(Colors::GREY.color());
    painter.setBrush(Colors::DARK_GREY.color());
    painter.drawRect(box);
    painter.setPen(Colors::WHITE.color());
    painter.drawText(box.adjusted(4, 3, -4, -3), Qt::AlignLeft, text);
}
