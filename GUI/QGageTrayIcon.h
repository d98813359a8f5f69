#pragma once

#include "Reading.h"

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <optional>
#include <utility>

class QPainter;

// The tray image: two temperatures, one above the other, each coloured green, yellow or red by
// its own pair of limits, on a dark backing of its own that keeps it readable on a light panel. A
// missing temperature is drawn as a red "--". Each number is drawn whole inside its half of the
// image, at the largest size of the platform's "Consolas" at which every value from 0 to 199
// fits. That is the design, at 16 pixels; at any other size each text's ink fills the same part
// of the square, so the digits keep the proportions they have at 16 pixels.
class QGageTrayIcon : public QPixmap {
public:
    using Limits = std::pair<int, int>;           // (low, high)
    using LimitPairs = std::pair<Limits, Limits>; // (upper value's, lower value's)

    static constexpr QSize _SIZE{16, 16};

    // What one half shows.
    struct Line {
        QString text;
        QColor color;
        bool operator==(const Line&) const = default;
    };

    explicit QGageTrayIcon(std::optional<LimitPairs> tempColorLimits = std::nullopt);

    void update(Reading upper, Reading lower);

    static Line lineOf(Reading value, std::optional<Limits> limits);
    static std::optional<Limits> upperLimits(const std::optional<LimitPairs>& limits);
    static std::optional<Limits> lowerLimits(const std::optional<LimitPairs>& limits);
    // Draws both lines in the square of `side` pixels at the painter's origin, one unit of the
    // painter a pixel of its device.
    static void paint(QPainter& painter, int side, const Line& upper, const Line& lower);
    // Where `text` of a line starts in the design, its baseline at 0: both lines draw it from
    // there, the lower one _SIZE.height() / 2 further down.
    static QPoint origin(const QString& text);
    static QFont fontFor(const QString& text);

private:
    std::optional<LimitPairs> _tempColorLimits;
};
