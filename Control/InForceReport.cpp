/*
 * Puts into words what the mode keeper, the fans' boosts and the fail-safe hold at the moment of
 * the call. It keeps references to the three, which must outlive it, and of its own only the
 * watch-only flag and the time of the last trip. Each text goes through its cases in order and the
 * first that fits wins, so the order of the tests decides what is said.
 */
#include "InForceReport.h"

#include "ControlLog.h"

#include <QDateTime>

namespace {

using ThermalMode = ModeKeeper::ThermalMode;

const QString MODE_NOT_KNOWN =
    "The mode in force is not known: the hardware did not answer when it was set.";
const QString MAX_NOT_TAKEN =
    "G mode cannot be set, and the fans' boosts could not all be raised to 120.";
const QString WAY_BACK = " (choosing a mode ends it)";
const QString SET_OUTSIDE = " (set outside Quorvent)";

} // namespace

InForceReport::InForceReport(const ModeKeeper& modes, const FanBoosts& boosts,
                             const FailSafe& failsafe)
    : _modes(modes), _boosts(boosts), _failsafe(failsafe) {}

QString InForceReport::status() const {
    if (_failsafe.holding())
        return failsafeLine();
    // While only watching, a mode never taken is no failure to tell of.
    if (!_watchOnly && !_modes.lastTaken())
        return MODE_NOT_KNOWN;
    // None of the switch's modes is checked: the line says which is in force.
    if (_modes.firmwareOwn())
        return *_modes.firmwareOwn() + SET_OUTSIDE;
    return {};
}

QString InForceReport::failsafeLine() const {
    QString line = "Fail-safe: " + _failsafe.cause();
    // In local time; left out as long as tripped() has not been called.
    if (_trippedAt)
        line += " at " + QDateTime::fromMSecsSinceEpoch(_trippedAt->count()).toString("HH:mm");
    line += QString::fromUtf8(" — ");
    // Asked before the mode, since here the boosts do the cooling; the line claims the maximum
    // only when both fans took it.
    if (_failsafe.holdsMaxBoosts())
        return line + (_boosts.allAtMax() ? FailSafe::AT_MAX + WAY_BACK + "." : MAX_NOT_TAKEN);
    if (_modes.lastTaken() == ThermalMode::G_Mode)
        return line + "G mode" + WAY_BACK;
    return line + "G mode asked for; " + MODE_NOT_KNOWN;
}

QString InForceReport::summary() const {
    if (_watchOnly)
        return "watch only";
    const std::optional<QString>& taken = _modes.lastTaken();
    if (!taken)
        return "mode not known";
    // Must come before the names below: takeUp() puts the firmware's own mode in lastTaken() as
    // well, and it would be shown without the note that it was set outside.
    if (_modes.firmwareOwn())
        return *_modes.firmwareOwn() + SET_OUTSIDE;
    if (*taken != ThermalMode::Custom)
        return ModeKeeper::shownName(*taken);
    QString ceilings;
    for (const int fanIdx : {AWCCThermal::GPUFanIdx, AWCCThermal::CPUFanIdx}) {
        // Only a fan held under a ceiling adds to the text, the GPU's first; with none, `ceilings`
        // stays empty.
        if (const FanSetup& setup = _boosts.setup(fanIdx);
            setup.control == FanSetup::Control::Ceiling)
            ceilings +=
                QString::fromUtf8(", %1 under %2 °C").arg(unitOf(fanIdx)).arg(setup.ceiling);
    }
    return "Custom (boost " + _boosts.lastTaken().replace('/', " / ") + ceilings + ")";
}

QString InForceReport::leftInForce() const {
    const std::optional<QString>& taken = _modes.lastTaken();
    // The boosts the fans took since are known all the same.
    if (!taken)
        return _boosts.anyTaken() ? "not known, boosts " + _boosts.lastTaken() : "not known";
    if (*taken == ThermalMode::Custom)
        return "Custom, boosts " + _boosts.lastTaken();
    return ModeKeeper::shownName(*taken);
}

QString InForceReport::farewell() const {
    if (_watchOnly)
        return "this user could not change the cooling, so it is left as it was";
    if (_modes.lastTaken() == ThermalMode::Balanced)
        return "the laptop was handed back to its firmware: Balanced";
    if (_modes.lastTaken() == ThermalMode::G_Mode)
        return "G mode left in force: Balanced was refused";
    // Custom, a firmware's own mode and an unknown one end here: Custom with 60/60 gives "the mode
    // left is Custom, boosts 60/60".
    return "the laptop could not be handed back to its firmware: the mode left is " + leftInForce();
}
