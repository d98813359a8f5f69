#pragma once

#include "AppColors.h"
#include "History.h"

#include <QPen>
#include <QPolygonF>

#include <array>
#include <limits>

class QPainter;

// One of the history plot's four lines: a reading of every sample, in its unit's colour. A fan
// speed is dashed and in a lighter shade of that colour, so that it is told from the unit's
// temperature at a glance, and from the other unit's fan speed by its hue.
struct HistorySeries {
    const char* name;
    Reading History::Readings::*reading;
    const Colors& color;
    bool onRpmAxis;

    // The temperatures first, drawn under the fan speeds.
    static const std::array<HistorySeries, 4> ALL;

    QPen pen() const;
    // Draws a run of points that follow each other closely, with the painter's pen: a point
    // alone as a dot, more as a line. A dashed line's dashes start at its first point, or with
    // `fromTheEnd` at its last. Only the part of the line between `drawnFrom` and `drawnTo`, from
    // the point before it to the point after it, is drawn, with the dashes it has in the whole.
    // A run that goes on from an earlier part of the line `lengthBefore` long, which is not
    // given, has its dashes go on from there.
    static void drawRun(QPainter& painter, const QPolygonF& run, bool fromTheEnd = false,
                        double drawnFrom = -std::numeric_limits<double>::infinity(),
                        double drawnTo = std::numeric_limits<double>::infinity(),
                        double lengthBefore = 0);
    // How long the line of a run is drawn, added, a segment at a time in its order, to
    // `lengthBefore`: the sum drawRun() measures its dashes by.
    static double lengthOf(const QPolygonF& run, double lengthBefore);
};
