#pragma once

#include "FailSafe.h"
#include "FanBoosts.h"
#include "ModeKeeper.h"

#include <QString>

#include <chrono>
#include <optional>

// What the hardware has in force and why, in words: the line the window and the tray keep while
// the fail-safe holds or what the fans do is not what the mode switch shows, the short summary
// the tray's tool tip gives, and what the program leaves behind at its end. It tells only what
// the hardware took, never what was only asked for.
class InForceReport {
public:
    InForceReport(const ModeKeeper& modes, const FanBoosts& boosts, const FailSafe& failsafe);

    // The fail-safe tripped at `when` (the time since the epoch).
    void tripped(std::chrono::milliseconds when) { _trippedAt = when; }
    // This user may only watch: the mode is the firmware's, and the program leaves it alone.
    void watchOnly() { _watchOnly = true; }

    // What the fans do that the mode switch cannot show, or why they do it, until the user has
    // dealt with it: "Fail-safe: GPU reached 85 °C at 14:02 — G mode (…)"; empty for nothing.
    QString status() const;
    // The mode in force with, in Custom, each fan's boost and the ceiling of a fan that holds one:
    // "Custom (boost 97 / 107)", "Custom (boost 97 / 60, GPU under 70 °C)".
    QString summary() const;
    // What the hardware was last known to have in force, as the program's last line tells it:
    // "Balanced", "G mode", "Custom, boosts 60/60", or that it is not known.
    QString leftInForce() const;
    // What the release left the hardware in, as the program's last line says it.
    QString farewell() const;

private:
    QString failsafeLine() const;

    const ModeKeeper& _modes;
    const FanBoosts& _boosts;
    const FailSafe& _failsafe;
    bool _watchOnly = false;
    std::optional<std::chrono::milliseconds> _trippedAt;
};
