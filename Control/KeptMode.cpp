/*
 * Keeps the mode's settings as text and checks them when they are read, not when they are written.
 * startMode() and keepsMyMode() log a value they do not accept and fall back to Balanced or false.
 * Without settings, writes do nothing and reads give the same defaults, or nothing from
 * startsInLastMode().
 */
#include "KeptMode.h"

#include "ControlLog.h"
#include "ModeKeeper.h"

namespace {

using ThermalMode = ModeKeeper::ThermalMode;

QString startsInBalanced(const QString& key, const QString& text) {
    logLine("Setting " + key + " rejected (\"" + text + "\"): the program starts in Balanced");
    return ThermalMode::Balanced;
}

} // namespace

std::optional<bool> KeptMode::startsInLastMode() const {
    if (!_settings)
        return std::nullopt;
    // A text such as "yes" counts as false here without a word; startMode() is what logs it.
    return _settings->value(START_IN_LAST_MODE_KEY, "false").toString() == "true";
}

QString KeptMode::startMode() const {
    if (!_settings)
        return ThermalMode::Balanced;
    const QString startInLast = _settings->value(START_IN_LAST_MODE_KEY, "false").toString();
    if (startInLast != "true")
        return startInLast == "false" ? ThermalMode::Balanced
                                      : startsInBalanced(START_IN_LAST_MODE_KEY, startInLast);
    const QString last = _settings->value(LAST_MODE_KEY, ThermalMode::Balanced).toString();
    // keepLastMode() stores any name it is given, so one that is none of these three, such as a
    // firmware's own mode, is turned away here.
    if (last != ThermalMode::Balanced && last != ThermalMode::G_Mode && last != ThermalMode::Custom)
        return startsInBalanced(LAST_MODE_KEY, last);
    return last;
}

void KeptMode::setStartInLastMode(bool on) {
    if (_settings)
        _settings->setValue(START_IN_LAST_MODE_KEY, on ? "true" : "false");
}

void KeptMode::keepLastMode(const QString& mode) {
    if (!_settings)
        return;
    _settings->setValue(LAST_MODE_KEY, mode);
    // A signal ends the process without the settings' own write at exit.
    _settings->sync();
}

bool KeptMode::keepsMyMode() const {
    if (!_settings)
        return false;
    const QString keep = _settings->value(KEEP_MY_MODE_KEY, "false").toString();
    // Only logs: the comparison below gives false for such a text anyway.
    if (keep != "true" && keep != "false")
        logLine("Setting " + KEEP_MY_MODE_KEY + " rejected (\"" + keep +
                "\"): a mode set outside is followed");
    return keep == "true";
}

void KeptMode::setKeepMyMode(bool on) {
    if (_settings)
        _settings->setValue(KEEP_MY_MODE_KEY, on ? "true" : "false");
}
