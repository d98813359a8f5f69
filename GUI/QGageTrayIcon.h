#pragma once

#include "Reading.h"

#include <QPixmap>
#include <QSize>

#include <optional>
#include <utility>

// The tray image: two temperatures, one above the other, each coloured green, yellow or red by
// its own pair of limits. A missing temperature is drawn as a red "--".
class QGageTrayIcon : public QPixmap {
public:
    using Limits = std::pair<int, int>;           // (low, high)
    using LimitPairs = std::pair<Limits, Limits>; // (upper value's, lower value's)

    static constexpr QSize _SIZE{16, 16};

    explicit QGageTrayIcon(std::optional<LimitPairs> tempColorLimits = std::nullopt);

    void update(Reading upper, Reading lower);

private:
    std::optional<LimitPairs> _tempColorLimits;
};
