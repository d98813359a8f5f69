#include "HistorySeriesLayer.h"

#include "HistorySeries.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

using std::chrono::milliseconds;

namespace {

// Samples further apart than this are not joined: the program was asleep or stalled between them.
constexpr milliseconds LONGEST_STEP{3000};
// How far, in pixels, the drawing of a line reaches beside its points: half its width, its cap,
// and a pixel of smoothing. A line is drawn anew this far beside what changed.
constexpr double LINE_REACH = 3;
// The pieces a dashed line is dashed in.
constexpr milliseconds DASHED_PIECE = std::chrono::minutes(5);

std::int64_t pieceOf(milliseconds at) {
    const std::int64_t piece = at.count() / DASHED_PIECE.count();
    return at.count() < 0 && at.count() % DASHED_PIECE.count() != 0 ? piece - 1 : piece;
}

milliseconds startOfPiece(std::int64_t piece) {
    return milliseconds(piece * DASHED_PIECE.count());
}

} // namespace

void HistorySeriesLayer::clear(QSize pixels, double pixelRatio) {
    _marks = {};
    if (_image.size() != pixels)
        _image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _image.setDevicePixelRatio(pixelRatio);
    _image.fill(Qt::transparent);
}

void HistorySeriesLayer::slide(int pixels, const QRectF& area) {
    const int width = _image.width();
    const auto bytesPerPixel = static_cast<std::size_t>(_image.depth() / 8);
    const int areaLeft =
        std::min(width, static_cast<int>(std::ceil(area.left() * _image.devicePixelRatio())));
    for (int y = 0; y < _image.height(); ++y) {
        uchar* line = _image.scanLine(y);
        std::memmove(line, line + pixels * bytesPerPixel, (width - pixels) * bytesPerPixel);
        std::memset(line + (width - pixels) * bytesPerPixel, 0, pixels * bytesPerPixel);
        std::memset(line, 0, areaLeft * bytesPerPixel);
    }
}

double HistorySeriesLayer::changedFrom(const HistoryFrame& frame, milliseconds newestDrawn) const {
    // The newest sample drawn's column of pixels, thinned anew, or the start of its dashed piece,
    // which is dashed anew from its end once a newer piece starts.
    milliseconds from = newestDrawn;
    if (pieceOf(_history.newest().at) != pieceOf(from))
        from = std::max(startOfPiece(pieceOf(from)), frame.shownFrom());
    const int first = _history.firstSampleFrom(from);
    return std::floor(frame.xOf(_history.sample(first).at)) - LINE_REACH;
}

double HistorySeriesLayer::changedUpTo(const HistoryFrame& frame) const {
    return frame.xOf(_history.newest().at) + LINE_REACH;
}

double HistorySeriesLayer::changedUpTo(const HistoryFrame& frame, milliseconds oldest) {
    return frame.xOf(oldest) + LINE_REACH;
}

QRectF HistorySeriesLayer::drawBetween(const HistoryFrame& frame, double topTemperature,
                                       double topRpm, double from, double to) {
    // On whole device pixels, within the area's width: the lines are drawn in the area only.
    const double ratio = _image.devicePixelRatio();
    const double left =
        std::max(std::floor(from * ratio), std::ceil(frame.area().left() * ratio)) / ratio;
    const double right = std::min(std::ceil(to * ratio), double(_image.width())) / ratio;
    if (right <= left || _history.isEmpty())
        return {};
    const QRectF& area = frame.area();
    const double top = std::floor((area.top() - LINE_REACH) * ratio) / ratio;
    const double bottom = std::ceil((area.bottom() + LINE_REACH) * ratio) / ratio;
    const QRectF clip(left, top, right - left, bottom - top);
    QPainter painter(&_image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(clip);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(clip, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // From the last sample before the strip that starts a column of pixels, which is thinned
    // alone, up to the first after it.
    const int shownFirst = _history.firstSampleFrom(frame.shownFrom());
    int first = std::max(shownFirst, _history.firstSampleFrom(frame.timeAt(left - LINE_REACH)) - 1);
    const auto columnOf = [&](int index) {
        return std::floor(frame.xOf(_history.sample(index).at));
    };
    while (first > shownFirst && columnOf(first - 1) == columnOf(first))
        --first;
    const double drawnFrom = left - LINE_REACH;
    const double drawnTo = right + LINE_REACH;
    const int last =
        std::min(_history.size(), _history.firstSampleFrom(frame.timeAt(right + LINE_REACH)) + 1);
    for (const HistorySeries& series : HistorySeries::ALL) {
        const QPen pen = series.pen();
        painter.setPen(pen);
        const double top = series.onRpmAxis ? topRpm : topTemperature;
        if (pen.style() == Qt::SolidLine)
            paintRuns(painter, frame, series.reading, top, first, last, false, drawnFrom, drawnTo);
        else
            paintDashedPieces(painter, frame, series.reading, top, first, last, drawnFrom, drawnTo);
    }
    return clip;
}

void HistorySeriesLayer::paintRuns(QPainter& painter, const HistoryFrame& frame,
                                   Reading History::Readings::*reading, double top, int first,
                                   int last, bool fromTheEnd, double drawnFrom, double drawnTo,
                                   double lengthBefore) const {
    QPolygonF run;
    run.reserve(last - first);
    std::optional<milliseconds> previousAt;
    for (int index = first; index < last; ++index) {
        const History::Sample& sample = _history.sample(index);
        const Reading& value = sample.readings.*reading;
        const bool followsClosely = previousAt && sample.at - *previousAt <= LONGEST_STEP;
        previousAt = sample.at;
        if (!value || !followsClosely) {
            HistorySeries::drawRun(painter, run, fromTheEnd, drawnFrom, drawnTo, lengthBefore);
            run.clear();
            // Only the run at `first` goes on from before it.
            if (index > first)
                lengthBefore = 0;
        }
        if (value)
            run << QPointF(frame.xOf(sample.at), frame.yOf(*value, top));
    }
    HistorySeries::drawRun(painter, run, fromTheEnd, drawnFrom, drawnTo, lengthBefore);
}

void HistorySeriesLayer::paintDashedPieces(QPainter& painter, const HistoryFrame& frame,
                                           Reading History::Readings::*reading, double top,
                                           int first, int last, double drawnFrom, double drawnTo) {
    const int shownFirst = _history.firstSampleFrom(frame.shownFrom());
    const std::int64_t newestPiece = pieceOf(_history.newest().at);
    std::int64_t piece = pieceOf(_history.sample(first).at);
    int start =
        std::max(shownFirst, _history.firstSampleFrom(milliseconds(piece * DASHED_PIECE.count())));
    while (start < last) {
        piece = pieceOf(_history.sample(start).at);
        const int next = _history.firstSampleFrom(milliseconds((piece + 1) * DASHED_PIECE.count()));
        // With the next piece's first sample, which the two share.
        const int end =
            piece == newestPiece ? _history.size() : std::min(_history.size(), next + 1);
        if (piece == newestPiece)
            paintNewestPiece(painter, frame, reading, top, start, first, drawnFrom, drawnTo);
        else
            paintRuns(painter, frame, reading, top, start, end, true, drawnFrom, drawnTo);
        start = next;
    }
}

void HistorySeriesLayer::paintNewestPiece(QPainter& painter, const HistoryFrame& frame,
                                          Reading History::Readings::*reading, double top,
                                          int start, int needed, double drawnFrom, double drawnTo) {
    DashMark& mark = _marks[reading == HistorySeries::ALL[2].reading ? 0 : 1];
    needed = std::max(needed, start);
    int from = start;
    double lengthBefore = 0;
    if (mark.at) {
        const int marked = _history.firstSampleFrom(*mark.at);
        if (marked >= start && marked <= needed && _history.sample(marked).at == *mark.at) {
            from = marked;
            lengthBefore = mark.length;
        }
    }
    paintRuns(painter, frame, reading, top, from, _history.size(), false, drawnFrom, drawnTo,
              lengthBefore);

    // The next drawing starts at `needed` or after it: its length, from the start of its run.
    mark.at.reset();
    if (!(_history.sample(needed).readings.*reading))
        return;
    int runStart = needed;
    while (runStart > from && (_history.sample(runStart - 1).readings.*reading) &&
           _history.sample(runStart).at - _history.sample(runStart - 1).at <= LONGEST_STEP)
        --runStart;
    QPolygonF run;
    for (int index = runStart; index <= needed; ++index) {
        const History::Sample& sample = _history.sample(index);
        run << QPointF(frame.xOf(sample.at), frame.yOf(*(sample.readings.*reading), top));
    }
    mark.at = _history.sample(needed).at;
    mark.length = HistorySeries::lengthOf(run, runStart == from ? lengthBefore : 0);
}
