/*
 * Draws all entries in one pass over the series, with one running x for each of the two groups.
 * The left group simply grows rightwards; the right one has to end at the area's edge, so its
 * width is added up first.
 */
#include "HistoryLegend.h"

#include "HistorySeries.h"

#include <QPainter>
#include <QString>

namespace {

constexpr int LABEL_GAP = 3;
constexpr int LEGEND_LINE = 18;

} // namespace

void HistoryLegend::paint(QPainter& painter, const QFontMetrics& metrics, const QRectF& area,
                          const QColor& textColor) {
    const double middle = metrics.height() / 2.0 + 2;
    const double baseline = middle + metrics.ascent() / 2.0 - 1;
    const auto entryWidth = [&](const HistorySeries& series) {
        return LEGEND_LINE + LABEL_GAP + metrics.horizontalAdvance(QString::fromUtf8(series.name));
    };
    double rpmEntriesWidth = 0;
    for (const HistorySeries& series : HistorySeries::ALL)
        rpmEntriesWidth += series.onRpmAxis ? entryWidth(series) + 3 * LABEL_GAP : 0;
    double temperatureX = area.left();
    // The sum counts a gap after the last entry too, which is given back here: two entries of 50
    // sum to 118, start 109 before the edge and end on it.
    double rpmX = area.right() - rpmEntriesWidth + 3 * LABEL_GAP;
    for (const HistorySeries& series : HistorySeries::ALL) {
        // A reference, so that the step at the loop's end moves the right group's x.
        double& x = series.onRpmAxis ? rpmX : temperatureX;
        painter.setPen(series.pen());
        painter.drawLine(QPointF(x, middle), QPointF(x + LEGEND_LINE, middle));
        painter.setPen(textColor);
        painter.drawText(QPointF(x + LEGEND_LINE + LABEL_GAP, baseline),
                         QString::fromUtf8(series.name));
        x += entryWidth(series) + 3 * LABEL_GAP;
    }
    const QString celsius = QString::fromUtf8("°C");
    const double unitsBaseline = area.top() - metrics.descent() - 4;
    painter.drawText(QPointF(area.left() - metrics.horizontalAdvance(celsius) - 4, unitsBaseline),
                     celsius);
    painter.drawText(QPointF(area.right() + 4, unitsBaseline), "RPM");
}
