/*
 * Sets the thermal mode, remembers what the hardware took and notices when something else changes
 * it. apply() sends a mode and records the outcome; readBack() compares the firmware's code with
 * the expected one and returns a difference, which becomes this object's state only when the
 * caller passes it to takeUp(). `_inForce` holds a mode the program has a name for and
 * `_firmwareOwn` one it has not, so at most one of them is set.
 */
#include "ModeKeeper.h"

#include "ControlLog.h"
#include "ThermalModeNames.h"

QString ModeKeeper::shownName(const QString& mode) {
    return mode == ThermalMode::G_Mode ? "G mode" : mode;
}

ModeKeeper::ModeKeeper(HardwareLink& link) : _link(link) {}

void ModeKeeper::show(const QString& mode) {
    if (_shown == mode)
        return;
    _shown = mode;
    emit modeShown(mode);
}

void ModeKeeper::want(const QString& mode) {
    _wanted = mode;
    // A mode not yet in force is not shown here; apply() shows it once it is taken.
    if (_inForce == mode)
        show(mode);
}

bool ModeKeeper::apply(const QString& mode) {
    // A reason kept from an earlier try must not outlive this one.
    _failures.remove(mode);
    const auto hardwareMode = thermalModeFromName(mode.toStdString());
    QString why;
    // Empty means that the request failed or did not come back, false that the mode was refused or
    // its name is unknown, in which case nothing is sent.
    const std::optional<bool> taken =
        hardwareMode ? _link.ask<bool>(
                           {HardwareLink::Kind::Mode},
                           // By value: a request left hanging outlives this call.
                           [hardwareMode = *hardwareMode](AWCCThermal& awcc) {
                               return awcc.setMode(hardwareMode);
                           },
                           &why)
                     : std::optional(false);
    const bool ok = taken.value_or(false);
    logLine(QString("Set mode %1: %2").arg(mode, ok ? "ok" : "fail"));
    if (!taken && !why.isEmpty())
        _failures.insert(mode, why);
    _inForce = ok ? std::optional(mode) : std::nullopt;
    _firmwareOwn.reset();
    _firmwareOwnCode.reset();
    // The new mode has to be read back once before a different code counts as a change from
    // outside.
    _confirmed = false;
    // A request that did not come back may yet have been carried out.
    if (ok || (hardwareMode && _link.lastTimedOut()))
        _lastTaken = _inForce;
    // If G mode is refused after Balanced was taken, `_lastTaken` still says Balanced, and that is
    // shown. After a timeout it is empty, and so is what is shown.
    show(_lastTaken.value_or(QString()));
    return ok;
}

std::optional<int> ModeKeeper::firmwareModeCode() {
    const Reading code = _link.read({HardwareLink::Kind::Mode});
    return code ? std::optional(static_cast<int>(*code)) : std::nullopt;
}

void ModeKeeper::showFirmwareMode() {
    const std::optional<int> code = firmwareModeCode();
    const std::string_view name =
        code ? thermalModeName(static_cast<AWCCThermal::Mode>(*code)) : std::string_view();
    show(QString::fromUtf8(name));
}

std::optional<AWCCThermal::Mode> ModeKeeper::hardwareModeInForce() const {
    return _inForce ? thermalModeFromName(_inForce->toStdString()) : std::nullopt;
}

std::optional<int> ModeKeeper::expectedCode(std::chrono::milliseconds now) const {
    const std::optional<AWCCThermal::Mode> inForce = hardwareModeInForce();
    if (_notReadUntil && now < *_notReadUntil)
        return std::nullopt;
    // Empty while reading is paused, or when neither kind of mode is known; readBack() then does
    // not ask the hardware.
    return inForce ? std::optional(static_cast<int>(*inForce)) : _firmwareOwnCode;
}

std::optional<ModeKeeper::OutsideChange> ModeKeeper::readBack(std::chrono::milliseconds now) {
    const std::optional<int> expected = expectedCode(now);
    if (!expected)
        return std::nullopt;
    _notReadUntil.reset();
    const std::optional<int> firmware = firmwareModeCode();
    if (!firmware)
        return std::nullopt;
    // A missing reading has returned above, so it neither confirms the mode nor counts as a
    // change.
    if (*firmware == *expected) {
        _confirmed = true;
        return std::nullopt;
    }
    const QString name = _link.modeName(*firmware);
    // A mode never seen in the firmware since it was set is no change from outside. The flag stays
    // false over the pause, so a code that still differs afterwards starts another.
    if (!_confirmed) {
        // Otherwise the mode would be taken up, or sent, every second.
        _notReadUntil = now + NOT_FOLLOWED_FOR;
        logLine(QString("The firmware reports %1 right after taking %2: its mode is not followed "
                        "for %3 minutes")
                    .arg(name, _inForce ? *_inForce : _firmwareOwn.value_or(QString()))
                    .arg(NOT_FOLLOWED_FOR.count()));
        return std::nullopt;
    }
    const std::string_view own = thermalModeName(static_cast<AWCCThermal::Mode>(*firmware));
    return OutsideChange{*firmware, name,
                         own.empty() ? std::nullopt : std::optional(QString::fromUtf8(own))};
}

void ModeKeeper::takeUp(const OutsideChange& change) {
    // The firmware itself reported this code, so the next different one is a change at once.
    _confirmed = true;
    if (change.mode) {
        _wanted = _inForce = _lastTaken = change.mode;
        _firmwareOwn.reset();
        _firmwareOwnCode.reset();
        show(*change.mode);
        return;
    }
    QString named = change.name;
    named[0] = named[0].toUpper();
    // Nothing of the program's own is wanted: the firmware's mode stays as the owner set it.
    _wanted.reset();
    _inForce.reset();
    // `_lastTaken` is set though `_inForce` is empty, so the mode in force still counts as known.
    _lastTaken = _firmwareOwn = named;
    // Gives expectedCode() something to compare with, so that leaving this mode is noticed too.
    _firmwareOwnCode = change.code;
    show(QString());
}
