/*
 * Decides which boost goes to the fans, sends it and remembers what each fan took. A setup change
 * alters only the stored setups and the boosts computed from them; sendAll() or the next follow()
 * brings them to the hardware. Sends to the hardware go through send(), which records the result
 * in _sent, and follow(), followFirmware() and raiseToMax() compare against that record to avoid
 * needless calls. While _atMax is set, sendAll() and follow() send nothing, so the highest boosts
 * stay until leaveMax().
 */
#include "FanBoosts.h"

#include "ControlLog.h"
#include "FanSettings.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::array FANS_IN_ORDER{AWCCThermal::GPUFanIdx, AWCCThermal::CPUFanIdx};

// A temperature as a curve's marker can show it.
std::optional<int> markerTemperature(const Reading& temperature) {
    // An unread temperature stays empty rather than becoming 0, and a reading below zero is shown
    // as 0: -5 gives 0.
    if (!temperature)
        return std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(*temperature, 0, INT16_MAX));
}

} // namespace

FanBoosts::FanBoosts(HardwareLink& link, QSettings* settings) : _link(link), _settings(settings) {}

void FanBoosts::load() {
    if (_settings) {
        QStringList rejections;
        FanSettings kept(*_settings);
        _boosts = CustomBoosts({kept.load("CPU", rejections), kept.load("GPU", rejections)});
        for (const QString& rejection : rejections)
            logLine(rejection);
    }
    for (const int fanIdx : FANS_IN_ORDER)
        emit setupKept(fanIdx, _boosts.setup(fanIdx));
}

void FanBoosts::keep(int fanIdx) {
    if (_settings)
        FanSettings(*_settings).save(unitOf(fanIdx), _boosts.setup(fanIdx));
}

// Only stores and announces the boosts; sendAll() sends them. A fan on a curve or ceiling is
// skipped, so a slider position cannot overwrite the boost in its setup.
void FanBoosts::setSliderBoosts(int gpuBoost, int cpuBoost) {
    for (const int fanIdx : FANS_IN_ORDER) {
        if (_boosts.followsTemperature(fanIdx))
            continue;
        _boosts.setSliderBoost(fanIdx, fanIdx == AWCCThermal::GPUFanIdx ? gpuBoost : cpuBoost);
        keep(fanIdx);
        // The fan's editor starts from the setup as it is now, the slider's boost in it.
        emit setupKept(fanIdx, _boosts.setup(fanIdx));
    }
}

// With Custom in force the boosts are worked out at once from the last temperatures, with 0
// seconds because no cycle has passed. Nothing is sent here: the next follow() sends the result if
// it differs from _sent.
void FanBoosts::setSetup(int fanIdx, const FanSetup& setup, bool inCustom) {
    _boosts.setSetup(fanIdx, setup);
    keep(fanIdx);
    emit setupKept(fanIdx, setup);
    if (inCustom)
        _boosts.follow(_lastCpuTemp, _lastGpuTemp, 0);
}

void FanBoosts::restart(bool custom) {
    _refused = false;
    // Emptying _sent makes follow() send even an unchanged boost: a curve at 60 before and after
    // the mode change would otherwise be skipped. _mayHoldBoost is left alone, since a change of
    // mode does not prove that the fans dropped their boosts.
    _sent = {};
    _readBack.sentAfresh();
    _boosts.restart();
    if (custom)
        _boosts.follow(_lastCpuTemp, _lastGpuTemp, 0);
    for (const int fanIdx : FANS_IN_ORDER)
        show(fanIdx, custom);
}

void FanBoosts::show(int fanIdx, bool custom) {
    if (_atMax) {
        emit boostShown(fanIdx, MAX_BOOST, false, false);
        return;
    }
    // A curve or ceiling has no boost until a temperature is known; the boost in the fan's setup
    // is shown meanwhile.
    emit boostShown(fanIdx, _boosts.boost(fanIdx).value_or(_boosts.setup(fanIdx).boost),
                    custom && !_boosts.followsTemperature(fanIdx), custom);
}

// The refusal text decides the outcome: it stays empty only when the fan took the boost. It is
// emitted on success too, so an earlier refusal is replaced by an empty one.
bool FanBoosts::send(int fanIdx, int boost) {
    QString refusal;
    const std::optional<bool> taken = _link.ask<bool>(
        {HardwareLink::Kind::Boost, fanIdx},
        [fanIdx, boost](AWCCThermal& awcc) { return awcc.setFanSpeed(fanIdx, boost); }, &refusal);
    if (!taken && refusal.isEmpty())
        refusal = "The hardware failed to take this boost.";
    else if (taken && !*taken)
        refusal = "The hardware refused this boost.";
    logLine(QString("Set %1 fan speed to %2: %3")
                .arg(unitOf(fanIdx))
                .arg(boost)
                .arg(refusal.isEmpty() ? "ok" : "fail"));
    emit boostRefusal(fanIdx, refusal);
    // A failed send empties the record, so follow() sees a difference and sends a curve's boost
    // again next cycle. For example, 60 without an answer leaves _sent empty but _mayHoldBoost
    // true.
    _sent.at(fanIdx) = refusal.isEmpty() ? std::optional(boost) : std::nullopt;
    // A boost that was not answered may have been taken all the same; one refused was not.
    if (boost != 0 && taken.value_or(true))
        _mayHoldBoost.at(fanIdx) = true;
    else if (boost == 0 && taken.value_or(false))
        _mayHoldBoost.at(fanIdx) = false;
    return refusal.isEmpty();
}

bool FanBoosts::sendAll() {
    if (_atMax)
        return true;
    _readBack.sentAfresh();
    // The results are joined with &=, which does not short-circuit: the CPU fan still gets its
    // boost when the GPU fan refuses.
    bool allTaken = true;
    for (const int fanIdx : FANS_IN_ORDER) {
        // A curve without a temperature yet waits for the next reading.
        if (const std::optional<int> boost = _boosts.boost(fanIdx))
            allTaken &= send(fanIdx, *boost);
    }
    _refused = !allTaken;
    return allTaken;
}

void FanBoosts::follow(const Reading& gpuTemp, const Reading& cpuTemp, bool inCustom,
                       double seconds) {
    // Stored before the early return, so that restart(), setSetup() and showOnCurves() have
    // current temperatures even after cycles outside Custom or at the highest boost.
    _lastCpuTemp = cpuTemp;
    _lastGpuTemp = gpuTemp;
    if (!inCustom || _atMax)
        return;
    // CustomBoosts takes the CPU temperature first, the reverse of this method's order; both have
    // the same type, so a swap would compile.
    _boosts.follow(cpuTemp, gpuTemp, seconds);
    for (const int fanIdx : FANS_IN_ORDER) {
        const std::optional<int> boost = _boosts.boost(fanIdx);
        if (!_boosts.followsTemperature(fanIdx) || !boost || boost == _sent.at(fanIdx))
            continue;
        show(fanIdx, true);
        send(fanIdx, *boost);
    }
}

void FanBoosts::showOnCurves(bool custom) {
    // The hotter one is known only when both are: with 70 and an unread temperature the marker
    // gets none, not 70.
    const Reading hotter =
        _lastCpuTemp && _lastGpuTemp ? std::max(_lastCpuTemp, _lastGpuTemp) : std::nullopt;
    for (const int fanIdx : FANS_IN_ORDER) {
        const Reading own = fanIdx == AWCCThermal::GPUFanIdx ? _lastGpuTemp : _lastCpuTemp;
        const Reading followed = _boosts.setup(fanIdx).followsHotter ? hotter : own;
        // The boost is the one the fan took, not the one computed, so a refused boost leaves the
        // marker without one.
        const OnCurve now{markerTemperature(followed), custom ? _sent.at(fanIdx) : std::nullopt};
        // Told only when it moves: most cycles it does not.
        if (now == _onCurve.at(fanIdx))
            continue;
        _onCurve.at(fanIdx) = now;
        emit nowOnCurve(fanIdx, now.first, now.second);
    }
}

void FanBoosts::followFirmware() {
    for (const int fanIdx : FANS_IN_ORDER) {
        // A boost refused, or not sent yet, is sent by the cycle anyway.
        const std::optional<int> sent = _sent.at(fanIdx);
        if (!_readBack.due(fanIdx) || !sent)
            continue;
        const Reading held = _link.read({HardwareLink::Kind::Boost, fanIdx});
        switch (_readBack.notice(fanIdx, held, *sent)) {
        case BoostReadBack::Verdict::Changed:
            logLine(QString("The firmware changed the %1 boost to %2; %3 sent again")
                        .arg(unitOf(fanIdx))
                        .arg(*held)
                        .arg(*sent));
            send(fanIdx, *sent);
            break;
        // Nothing is sent again here and _sent stays as it is, so follow() still sends once the
        // curve's boost changes.
        case BoostReadBack::Verdict::NotKept:
            logLine(QString("The firmware does not keep the %1 boost at %2: it is not followed for "
                            "the next %3 cycles")
                        .arg(unitOf(fanIdx))
                        .arg(*sent)
                        .arg(BoostReadBack::PAUSE_CYCLES));
            break;
        case BoostReadBack::Verdict::Kept:
        case BoostReadBack::Verdict::Missing:
            break;
        }
    }
}

std::vector<int> FanBoosts::readBackDue() const {
    std::vector<int> due;
    for (const int fanIdx : FANS_IN_ORDER) {
        if (_sent.at(fanIdx) && !_readBack.paused(fanIdx))
            due.push_back(fanIdx);
    }
    return due;
}

// Can be called again each cycle: a fan that already took 120 is skipped. If the GPU fan took it
// and the CPU fan refused, the next call sends to the CPU fan alone. The flag is set first because
// show() depends on it.
bool FanBoosts::raiseToMax() {
    _atMax = true;
    bool allTaken = true;
    for (const int fanIdx : FANS_IN_ORDER) {
        if (_sent.at(fanIdx) != MAX_BOOST)
            allTaken &= send(fanIdx, MAX_BOOST);
        show(fanIdx, false);
    }
    return allTaken;
}

// An empty entry never equals 120, so a refused or unanswered fan makes this false.
bool FanBoosts::allAtMax() const {
    return std::ranges::all_of(_sent,
                               [](const std::optional<int>& boost) { return boost == MAX_BOOST; });
}

bool FanBoosts::anyTaken() const {
    return std::ranges::any_of(_sent,
                               [](const std::optional<int>& boost) { return boost.has_value(); });
}

// The early return matters: outside the highest boosts, the record of what the fans took must
// survive this call.
void FanBoosts::leaveMax() {
    if (!_atMax)
        return;
    _atMax = false;
    // The fans hold the highest boost until what replaces it is sent.
    _sent = {};
}

bool FanBoosts::setBoth(int boost) {
    bool allTaken = true;
    for (const int fanIdx : FANS_IN_ORDER)
        allTaken &= send(fanIdx, boost);
    return allTaken;
}

// One fan that may hold a boost is enough for both to be sent 0. A 0 that is not taken leaves
// _mayHoldBoost set, so the next call tries again.
void FanBoosts::leaveCustom() {
    if (_link.keepsBoostsOutsideCustom() &&
        std::ranges::find(_mayHoldBoost, true) != _mayHoldBoost.end())
        setBoth(0);
}

QString FanBoosts::lastTaken() const {
    const auto named = [](const std::optional<int>& boost) {
        return boost ? QString::number(*boost) : QString("?");
    };
    return named(_sent.at(AWCCThermal::GPUFanIdx)) + "/" + named(_sent.at(AWCCThermal::CPUFanIdx));
}
