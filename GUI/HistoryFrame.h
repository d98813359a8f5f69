#pragma once

#include "History.h"
#include "HistoryTimeAxis.h"

#include <QRectF>

#include <chrono>
#include <cstdint>

// Where the times shown fall on the history plot: its time axis laid over the plot's area. Up to
// the hour the axis starts with the oldest time. From the hour on it slides by whole device
// pixels: its start is the newest time less the hour, rounded up to a pixel of a grid of pixels
// that starts at the epoch. What was drawn a second ago is then, to the last bit, a whole number
// of pixels to the left of where it is to be drawn now, so that the plot can be moved rather than
// drawn again, and looks the same as one drawn afresh. What is shown of the history then starts
// a pixel in: the oldest samples, which the history lets go of a second at a time, have passed
// out of the plot by then, and the plot's lines change at their start only as the axis slides.
class HistoryFrame {
public:
    // The frame of `history` over `area`, on a device of `pixelRatio` device pixels a pixel.
    static HistoryFrame of(const History& history, const QRectF& area, double pixelRatio);

    const QRectF& area() const { return _area; }
    // The axis whose ticks are drawn.
    const HistoryTimeAxis& axis() const { return _axis; }
    // The oldest time whose samples and events are shown.
    std::chrono::milliseconds shownFrom() const { return _shownFrom; }
    bool slides() const { return _slides; }

    double xOf(std::chrono::milliseconds at) const;
    std::chrono::milliseconds timeAt(double x) const;
    // Of a value on an axis whose highest value is `top`.
    double yOf(std::int64_t value, double top) const;

    // Whether the two show the same times in the same places.
    bool operator==(const HistoryFrame& other) const;
    // How many device pixels the axis slid from `earlier` on, if both slide over the same area;
    // 0 otherwise.
    std::int64_t pixelsSlidFrom(const HistoryFrame& earlier) const;

private:
    HistoryFrame(const QRectF& area, const HistoryTimeAxis& axis, double pixelRatio)
        : _area(area), _axis(axis), _shownFrom(axis.start()), _pixelRatio(pixelRatio) {}

    QRectF _area;
    HistoryTimeAxis _axis;
    std::chrono::milliseconds _shownFrom;
    double _pixelRatio;
    bool _slides = false;
    // Of a sliding axis: device pixels a millisecond, and the pixel of the grid it starts at.
    double _pixelsPerMs = 0;
    std::int64_t _startPixel = 0;
};
