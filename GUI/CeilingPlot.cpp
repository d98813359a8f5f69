/*
 * Draws a temperature history as a line, and the ceiling as a dashed red one over it. paintEvent
 * asks followedAt for each sample's temperature and yOf for its height, and the ceiling goes
 * through yOf too, so both lines share one scale. The setters store a value and schedule a
 * repaint.
 */
#include "CeilingPlot.h"

#include "AppColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int MARGIN = 6;

} // namespace

CeilingPlot::CeilingPlot(const History* history, bool gpu, QWidget* parent)
    : QWidget(parent), _history(history), _gpu(gpu) {
    setMinimumSize(240, 100);
    setAccessibleName(
        QString::fromUtf8("Temperature over the last %1 minutes against the ceiling").arg(MINUTES));
}

void CeilingPlot::setCeiling(int ceiling) {
    _ceiling = ceiling;
    update();
}

void CeilingPlot::setFollowsHotter(bool hotter) {
    _followsHotter = hotter;
    update();
}

std::optional<int> CeilingPlot::followedAt(const History::Sample& sample) const {
    const Reading own = _gpu ? sample.readings.gpuTemp : sample.readings.cpuTemp;
    const Reading& gpu = sample.readings.gpuTemp;
    const Reading& cpu = sample.readings.cpuTemp;
    // Following the hotter unit takes both readings: with 70 from one and nothing from the other
    // the result is none, since the missing one could be higher.
    const Reading followed = !_followsHotter ? own : gpu && cpu ? std::max(gpu, cpu) : std::nullopt;
    if (!followed)
        return std::nullopt;
    // Limited before the cast, so that an absurd reading cannot overflow an int.
    return static_cast<int>(std::clamp<std::int64_t>(*followed, -1000, 1000));
}

double CeilingPlot::yOf(double celsius) const {
    const double share =
        (std::clamp<double>(celsius, LOWEST_C, HIGHEST_C) - LOWEST_C) / (HIGHEST_C - LOWEST_C);
    // Pixel rows grow downwards, hence the subtraction. At a height of 140, 30 °C lands on 134, 65
    // °C on 70 and 100 °C on 6; values beyond the scale stay on its edge.
    return height() - MARGIN - share * (height() - 2 * MARGIN);
}

void CeilingPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());
    const double span = std::chrono::duration<double>(std::chrono::minutes(MINUTES)).count();
    const double width = this->width() - 2 * MARGIN;
    QPainterPath path;
    bool drawing = false;
    if (_history && !_history->isEmpty()) {
        // Ages count from the newest sample, not from the clock: its place is the right edge, and
        // a sample 300 s older sits halfway across.
        const auto newest = _history->newest().at;
        for (int index = 0; index < _history->size(); ++index) {
            const History::Sample& sample = _history->sample(index);
            const double ago = std::chrono::duration<double>(newest - sample.at).count();
            const std::optional<int> celsius = followedAt(sample);
            // A gap where the temperature was not read, and nothing older than the span.
            if (ago > span || !celsius) {
                drawing = false;
                continue;
            }
            const QPointF point(MARGIN + width * (1 - ago / span), yOf(*celsius));
            drawing ? path.lineTo(point) : path.moveTo(point);
            drawing = true;
        }
    }
    painter.setPen(QPen(palette().text().color(), 1.5));
    painter.drawPath(path);
    painter.setPen(QPen(Colors::RED.color(), 1.5, Qt::DashLine));
    const double ceilingY = yOf(_ceiling);
    painter.drawLine(QPointF(MARGIN, ceilingY), QPointF(MARGIN + width, ceilingY));
    painter.drawText(QPointF(MARGIN + 2, ceilingY - 3), QString::fromUtf8("%1 °C").arg(_ceiling));
}
