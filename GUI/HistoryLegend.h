#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QRectF>

class QPainter;

// The history plot's legend above its band of labels: the temperatures' entries from the left
// axis and the fan speeds' up to the right one, each axis headed by its unit, so that a line is
// named by the axis it is read against.
struct HistoryLegend {
    // Over the plot's `area`, in `textColor`.
    static void paint(QPainter& painter, const QFontMetrics& metrics, const QRectF& area,
                      const QColor& textColor);
};
