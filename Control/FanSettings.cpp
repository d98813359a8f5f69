/*
 * Turns a fan's setup into text settings and back. On loading, each value passes through read(),
 * which hands the stored text to a parser; a parser reports bad text by throwing
 * std::invalid_argument, and read() turns that into the default and a line for the log. Values are
 * checked one by one, so a bad curve does not cost the fan its stored boost or ceiling.
 */
#include "FanSettings.h"

#include "AWCCThermal.h"
#include "CeilingControl.h"

#include <stdexcept>

namespace {

const QString OWN = "own";
const QString HOTTER = "hotter";

// Spaces around the number are accepted, but the rest must be a whole number: " 60 " gives 60,
// while "60.5" and "121" are rejected.
int boostFrom(const QString& text) {
    bool number = false;
    const int boost = text.trimmed().toInt(&number);
    if (!number || boost < 0 || boost > FanCurve::MAX_BOOST)
        throw std::invalid_argument("not a boost from 0 to 120");
    return boost;
}

// A ceiling for the unit whose fan is `fanIdx`.
auto ceilingFrom(int fanIdx) {
    // Captures the fan's index by value, since the parser is used after this function returns, and
    // so takes the text alone, as read() requires.
    return [fanIdx](const QString& text) {
        bool number = false;
        const int ceiling = text.trimmed().toInt(&number);
        const int highest = CeilingControl::highestCeiling(fanIdx);
        if (!number || ceiling < CeilingControl::LOWEST_CEILING || ceiling > highest)
            throw std::invalid_argument(QString("not a temperature from %1 to %2 °C")
                                            .arg(CeilingControl::LOWEST_CEILING)
                                            .arg(highest)
                                            .toStdString());
        return ceiling;
    };
}

FanCurve curveFrom(const QString& text) {
    return FanCurve::fromText(text.toStdString());
}

// The match is exact: unlike the numbers, the text is not trimmed, and "Own" is rejected.
bool followsHotterFrom(const QString& text) {
    if (text == OWN || text == HOTTER)
        return text == HOTTER;
    throw std::invalid_argument("neither \"own\" nor \"hotter\"");
}

} // namespace

QString FanSettings::controlName(FanSetup::Control control) {
    switch (control) {
    case FanSetup::Control::Curve:
        return "curve";
    case FanSetup::Control::Ceiling:
        return "ceiling";
    case FanSetup::Control::Manual:
        break;
    }
    return "manual";
}

// Compares against controlName(), so the spelling is kept in one place. A new control must also
// join this list, or its saved name would be rejected on the next load.
FanSetup::Control FanSettings::controlNamed(const QString& name) {
    for (const FanSetup::Control control :
         {FanSetup::Control::Manual, FanSetup::Control::Curve, FanSetup::Control::Ceiling}) {
        if (name == controlName(control))
            return control;
    }
    throw std::invalid_argument("not \"manual\", \"curve\" or \"ceiling\"");
}

template <typename Value, typename Parse>
Value FanSettings::read(const QString& key, Value fallback, Parse parse, QStringList& rejections) {
    const QVariant stored = _settings.value(key);
    if (!stored.isValid())
        return fallback;
    const QString text = stored.toString();
    try {
        return parse(text);
    } catch (const std::invalid_argument& why) {
        // Keeps the bad text before a later save() overwrites the key. The key itself is not
        // changed here, so until then each load rejects it again.
        _settings.setValue(key + "/rejected", text);
        rejections << QString("Setting %1 rejected (%2): the default is used; the text is kept "
                              "under %1/rejected")
                          .arg(key, QString::fromStdString(why.what()));
        return fallback;
    }
}

FanSetup FanSettings::load(const QString& unit, QStringList& rejections) {
    const FanSetup defaults;
    FanSetup setup;
    setup.control = read(unit + "/control", defaults.control, controlNamed, rejections);
    setup.boost = read(unit + "/boost", defaults.boost, boostFrom, rejections);
    setup.curve = read(unit + "/curve", defaults.curve, curveFrom, rejections);
    setup.followsHotter =
        read(unit + "/follows", defaults.followsHotter, followsHotterFrom, rejections);
    // The ceiling's range depends on the fan: 90 is accepted for the CPU, but for the GPU it is
    // above 84 and gives the default of 75.
    const int fanIdx = unit == "GPU" ? AWCCThermal::GPUFanIdx : AWCCThermal::CPUFanIdx;
    setup.ceiling = read(unit + "/ceiling", defaults.ceiling, ceilingFrom(fanIdx), rejections);
    return setup;
}

// Writes the forms that load() parses; a change to one of them needs the same change in its
// parser.
void FanSettings::save(const QString& unit, const FanSetup& setup) {
    _settings.setValue(unit + "/control", controlName(setup.control));
    _settings.setValue(unit + "/boost", setup.boost);
    _settings.setValue(unit + "/curve", QString::fromStdString(setup.curve.text()));
    _settings.setValue(unit + "/follows", setup.followsHotter ? HOTTER : OWN);
    _settings.setValue(unit + "/ceiling", setup.ceiling);
}
