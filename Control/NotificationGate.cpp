#include "NotificationGate.h"

bool NotificationGate::letThrough(Reason reason, std::chrono::milliseconds now) {
    std::optional<std::chrono::milliseconds>& last =
        _lastShown.at(static_cast<std::size_t>(reason));
    // A clock set back would otherwise hold every notification until it caught up.
    if (last && now >= *last && now - *last < INTERVAL)
        return false;
    last = now;
    return true;
}
