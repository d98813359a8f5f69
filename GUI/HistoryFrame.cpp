/*
 * Turns times and values into places on the plot and back. of() decides once whether the axis
 * slides and stores the grid pixel it starts at; xOf() and timeAt() then both work from that, and
 * comparing two frames tells how far a picture drawn with the earlier one has to be moved.
 */
#include "HistoryFrame.h"

#include <algorithm>
#include <cmath>

using std::chrono::milliseconds;

HistoryFrame HistoryFrame::of(const History& history, const QRectF& area, double pixelRatio) {
    // An empty history has no first or last time to ask for.
    const bool blank = history.isEmpty() && history.eventCount() == 0;
    const HistoryTimeAxis covering =
        blank ? HistoryTimeAxis::covering(milliseconds{0}, milliseconds{0})
              : HistoryTimeAxis::covering(history.firstAt(), history.lastAt());
    // This also keeps a plot without width from giving a scale of zero, by which the code below
    // divides.
    if (covering.span() < HistoryTimeAxis::LONGEST_SPAN || area.width() <= 0)
        return {area, covering, pixelRatio};

    const double pixelsPerMs =
        area.width() * pixelRatio / static_cast<double>(covering.span().count());
    // With an hour over 1200 device pixels, a pixel is 3000 ms. A start at 10,000 ms lies at pixel
    // 3.33 and is rounded up to 4, so the axis starts near 12,000 ms and samples are shown from
    // pixel 5, near 15,000 ms.
    const auto startPixel = static_cast<std::int64_t>(
        std::ceil(static_cast<double>(covering.start().count()) * pixelsPerMs));
    // The first whole millisecond at or after a pixel.
    const auto firstAtOrAfter = [pixelsPerMs](std::int64_t pixel) {
        const auto onOrAfter = [&](std::int64_t at) {
            return static_cast<double>(at) * pixelsPerMs - static_cast<double>(pixel) >= 0;
        };
        // The division may round to a millisecond beside the right one. The loops settle it with
        // the same product that xOf() uses, so that the time found does not fall left of its
        // pixel.
        auto at = static_cast<std::int64_t>(std::ceil(static_cast<double>(pixel) / pixelsPerMs));
        while (onOrAfter(at - 1))
            --at;
        while (!onOrAfter(at))
            ++at;
        return milliseconds{at};
    };
    const milliseconds first = firstAtOrAfter(startPixel);
    HistoryFrame frame(area, HistoryTimeAxis::covering(first, first + covering.span()), pixelRatio);
    frame._slides = true;
    frame._pixelsPerMs = pixelsPerMs;
    frame._startPixel = startPixel;
    frame._shownFrom = firstAtOrAfter(startPixel + 1);
    return frame;
}

double HistoryFrame::xOf(milliseconds at) const {
    if (_slides) {
        // In device pixels from the start first, which keeps the pixels whole whatever the start.
        const double pixels =
            static_cast<double>(at.count()) * _pixelsPerMs - static_cast<double>(_startPixel);
        return _area.left() + pixels / _pixelRatio;
    }
    const double fraction = static_cast<double>((at - _axis.start()).count()) /
                            static_cast<double>(_axis.span().count());
    return _area.left() + _area.width() * fraction;
}

// The inverse of xOf(), to the nearest millisecond. An x outside the area gives a time outside the
// axis.
milliseconds HistoryFrame::timeAt(double x) const {
    if (_slides)
        return milliseconds(std::llround(
            ((x - _area.left()) * _pixelRatio + static_cast<double>(_startPixel)) / _pixelsPerMs));
    const double fraction = (x - _area.left()) / _area.width();
    return _axis.start() +
           milliseconds(std::llround(fraction * static_cast<double>(_axis.span().count())));
}

// Values beyond the axis are drawn on its edge. `top` must be above 0; with a top of 100 and a
// height of 200, a value of 25 lies 50 above the bottom.
double HistoryFrame::yOf(std::int64_t value, double top) const {
    return _area.bottom() - _area.height() * std::clamp(static_cast<double>(value), 0.0, top) / top;
}

bool HistoryFrame::operator==(const HistoryFrame& other) const {
    return _area == other._area && _pixelRatio == other._pixelRatio &&
           _axis.start() == other._axis.start() && _axis.span() == other._axis.span() &&
           _slides == other._slides && _startPixel == other._startPixel;
}

// Negative if the start went back, which a caller has to tell from a slide forwards.
std::int64_t HistoryFrame::pixelsSlidFrom(const HistoryFrame& earlier) const {
    const bool alike =
        _slides && earlier._slides && _area == earlier._area && _pixelRatio == earlier._pixelRatio;
    return alike ? _startPixel - earlier._startPixel : 0;
}
