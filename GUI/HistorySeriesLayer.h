#pragma once

#include "History.h"
#include "HistoryFrame.h"

#include <QImage>
#include <QRectF>
#include <QSize>

#include <array>
#include <chrono>
#include <optional>

class QPainter;

// The history plot's four lines, kept as drawn, so that a new sample costs the drawing of its own
// piece: what a line's drawing reaches beside what changed is drawn anew, and looks as it would
// have in one drawing of the whole, to the last bit. A dashed line is dashed in pieces of whole
// minutes of the clock, each on its own, so that its dashes do not hang on what came before the
// piece: those of the newest piece from its start, as it grows, those of the others from their
// end, which is still there when their start has passed out of the hour.
class HistorySeriesLayer {
public:
    explicit HistorySeriesLayer(const History& history) : _history(history) {}

    const QImage& image() const { return _image; }
    // Empty, of `pixels` device pixels, `pixelRatio` a pixel.
    void clear(QSize pixels, double pixelRatio);
    // Moves the lines `pixels` device pixels to the left, as the axis slid; what passes out of
    // `area` goes.
    void slide(int pixels, const QRectF& area);
    // Draws the lines anew between `left` and `right`, against axes whose highest values are
    // `topTemperature` and `topRpm`: where it drew.
    QRectF drawBetween(const HistoryFrame& frame, double topTemperature, double topRpm, double left,
                       double right);
    // Where the drawing changes from once the samples after `newestDrawn` are added.
    double changedFrom(const HistoryFrame& frame, std::chrono::milliseconds newestDrawn) const;
    // Where the drawing changes up to once the samples are added.
    double changedUpTo(const HistoryFrame& frame) const;
    // Where the drawing changes up to once the lines start with the sample taken at `oldest`.
    static double changedUpTo(const HistoryFrame& frame, std::chrono::milliseconds oldest);

private:
    // One reading of the samples from `first` up to `last` against an axis whose highest value
    // is `top`, with the painter's pen; a dashed line's dashes from the end with `fromTheEnd`.
    // Of each run only what lies between `drawnFrom` and `drawnTo` is drawn
    // (HistorySeries::drawRun).
    // A run that goes on from the one before `first`, `lengthBefore` long, has its dashes go on.
    void paintRuns(QPainter& painter, const HistoryFrame& frame,
                   Reading History::Readings::*reading, double top, int first, int last,
                   bool fromTheEnd, double drawnFrom, double drawnTo,
                   double lengthBefore = 0) const;
    // A dashed line in its pieces, those that reach the samples from `first` up to `last`.
    void paintDashedPieces(QPainter& painter, const HistoryFrame& frame,
                           Reading History::Readings::*reading, double top, int first, int last,
                           double drawnFrom, double drawnTo);
    // The newest piece, from `start`, its dashes measured from the mark a drawing before left
    // where it can, up to the sample `needed`, which starts a column of pixels; marks that sample.
    void paintNewestPiece(QPainter& painter, const HistoryFrame& frame,
                          Reading History::Readings::*reading, double top, int start, int needed,
                          double drawnFrom, double drawnTo);

    // Of a dashed line's newest piece: how long its line is up to the point of a sample that
    // starts a column of pixels, so that a sample's drawing need not measure it from the start.
    struct DashMark {
        std::optional<std::chrono::milliseconds> at;
        double length = 0;
    };

    const History& _history;
    QImage _image;
    // Of the two dashed lines, the fan speeds.
    std::array<DashMark, 2> _marks;
};
