#pragma once

#include <array>
#include <chrono>
#include <optional>

// Lets a notification through at most once a minute for each reason, so that a laptop that keeps
// running hot or a hardware that comes and goes does not flood the desktop.
class NotificationGate {
public:
    enum class Reason { FailsafeTrip, ModeRefused, ModeChangedOutside, NoAnswer };
    static constexpr std::chrono::milliseconds INTERVAL{60000};

    // Whether a notification for `reason` may be shown at `now`; one that may counts as shown.
    bool letThrough(Reason reason, std::chrono::milliseconds now);

private:
    static constexpr std::size_t REASONS = static_cast<std::size_t>(Reason::NoAnswer) + 1;
    std::array<std::optional<std::chrono::milliseconds>, REASONS> _lastShown;
};
