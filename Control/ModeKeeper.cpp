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
    if (_inForce == mode)
        show(mode);
}

bool ModeKeeper::apply(const QString& mode) {
    _failures.remove(mode);
    const auto hardwareMode = thermalModeFromName(mode.toStdString());
    QString why;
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
    // A request that did not come back may yet have been carried out.
    if (ok || (hardwareMode && _link.lastTimedOut()))
        _lastTaken = _inForce;
    show(_lastTaken.value_or(QString()));
    return ok;
}

std::optional<int> ModeKeeper::firmwareModeCode() {
    const Reading code = _link
                             .ask<Reading>({HardwareLink::Kind::Mode},
                                           [](AWCCThermal& awcc) { return awcc.getModeCode(); })
                             .value_or(std::nullopt);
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

std::optional<QString> ModeKeeper::changedOutside() {
    const std::optional<AWCCThermal::Mode> inForce = hardwareModeInForce();
    if (!inForce || !_firmwareModeReadable)
        return std::nullopt;
    const std::optional<int> firmware = firmwareModeCode();
    if (!firmware || *firmware == static_cast<int>(*inForce))
        return std::nullopt;
    return _link.modeName(*firmware);
}

void ModeKeeper::checkPutBack() {
    const std::optional<AWCCThermal::Mode> inForce = hardwareModeInForce();
    if (inForce && firmwareModeCode() != static_cast<int>(*inForce))
        _firmwareModeReadable = false;
}
