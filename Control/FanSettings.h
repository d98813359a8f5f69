#pragma once

#include "FanSetup.h"

#include <QSettings>
#include <QString>
#include <QStringList>

// Each fan's setup as kept between runs, under its unit's name ("GPU", "CPU"):
//   UNIT/control  "manual", "curve" or "ceiling"
//   UNIT/boost    the slider's boost, 0 to 120
//   UNIT/curve    the curve's points, "T:B T:B ..."
//   UNIT/follows  "own" or "hotter": the temperature the curve or the ceiling follows
//   UNIT/ceiling  °C, 50 to 84 for the GPU, 50 to 94 for the CPU: under the fail-safe's limit
// A value that cannot be used gives the default; its text is kept under KEY/rejected.
class FanSettings {
public:
    explicit FanSettings(QSettings& settings) : _settings(settings) {}

    // How a fan is driven, as UNIT/control names it.
    static QString controlName(FanSetup::Control control);
    // The control `name` names; std::invalid_argument for none.
    static FanSetup::Control controlNamed(const QString& name);

    // The setup kept for `unit`. A missing value gives the default; a value that cannot be used
    // gives it too, and adds a line for the log to `rejections`.
    FanSetup load(const QString& unit, QStringList& rejections);
    void save(const QString& unit, const FanSetup& setup);

private:
    // The value of `key`, read by `parse`, which throws std::invalid_argument for a bad one.
    template <typename Value, typename Parse>
    Value read(const QString& key, Value fallback, Parse parse, QStringList& rejections);

    QSettings& _settings;
};
