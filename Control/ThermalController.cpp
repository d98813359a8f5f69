#include "ThermalController.h"

#include "FanSettings.h"
#include "ThermalModeNames.h"

#include <algorithm>
#include <iostream>

namespace {

void log(const QString& line) {
    std::cout << line.toStdString() << std::endl;
}

QString outcome(bool ok) {
    return ok ? "ok" : "fail";
}

const QString NO_ANSWER = "The hardware does not answer.";

QString unitOf(int fanIdx) {
    return fanIdx == AWCCThermal::GPUFanIdx ? "GPU" : "CPU";
}

constexpr std::array FANS_IN_ORDER{AWCCThermal::GPUFanIdx, AWCCThermal::CPUFanIdx};

QString failsafeReason(const Reading& gpuTemp, const Reading& cpuTemp) {
    if (!gpuTemp)
        return "GPU temperature cannot be read";
    if (*gpuTemp >= ThermalController::FAILSAFE_GPU_TEMP)
        return QString::fromUtf8("GPU at %1 °C").arg(*gpuTemp);
    if (!cpuTemp)
        return "CPU temperature cannot be read";
    return QString::fromUtf8("CPU at %1 °C").arg(*cpuTemp);
}

} // namespace

QString ThermalController::shownName(const QString& mode) {
    return mode == ThermalMode::G_Mode ? "G mode" : mode;
}

ThermalController::ThermalController(AWCCThermal& awcc, Clock clock, QSettings* settings)
    : _awcc(awcc), _clock(std::move(clock)), _settings(settings), _calls(ANSWER_BOUND) {
    qRegisterMetaType<ThermalController::Readings>();
    qRegisterMetaType<FanSetup>();
}

template <typename Result>
std::optional<Result> ThermalController::ask(const std::function<Result()>& request, QString* why) {
    try {
        const std::optional<Result> answer = _calls.run(request);
        if (!answer) {
            noticeAnswer(false);
            if (why)
                *why = NO_ANSWER;
        }
        return answer;
    } catch (const std::exception& failure) {
        if (why)
            *why = QString::fromStdString(failure.what());
    } catch (...) {
    }
    return std::nullopt;
}

void ThermalController::noticeAnswer(bool answered) {
    if (answered == _answering)
        return;
    _answering = answered;
    log(answered ? QString("The hardware answers again")
                 : QString("The hardware does not answer within %1 ms: what it has not answered "
                           "counts as failed, and a missing reading trips the fail-safe")
                       .arg(ANSWER_BOUND.count()));
    emit hardwareAnswering(answered);
    if (!answered)
        notify(NotificationGate::Reason::NoAnswer, "The hardware does not answer",
               "Its readings count as missing, so the fail-safe asks for G mode.");
}

void ThermalController::start() {
    _cycle = std::make_unique<QPeriodic>(this, CYCLE_MS, [this] { runCycle(); });
    loadFanSetups();
    offerModes();
    const auto denied = ask<std::optional<std::string>>([this] {
                            return _awcc.controlDenied();
                        }).value_or(std::nullopt);
    if (denied)
        watchOnly(QString::fromStdString(*denied));
    else
        startIn(startMode());
    runCycle();
}

QString ThermalController::startMode() {
    if (!_settings)
        return ThermalMode::Balanced;
    const QString startInLast = _settings->value(START_IN_LAST_MODE_KEY, "false").toString();
    emit startInLastModeShown(startInLast == "true");
    const auto rejected = [](const QString& key, const QString& text) {
        log("Setting " + key + " rejected (\"" + text + "\"): the program starts in Balanced");
        return ThermalMode::Balanced;
    };
    if (startInLast != "true")
        return startInLast == "false" ? ThermalMode::Balanced
                                      : rejected(START_IN_LAST_MODE_KEY, startInLast);
    const QString last = _settings->value(LAST_MODE_KEY, ThermalMode::Balanced).toString();
    if (last != ThermalMode::Balanced && last != ThermalMode::G_Mode && last != ThermalMode::Custom)
        return rejected(LAST_MODE_KEY, last);
    return last;
}

void ThermalController::startIn(const QString& mode) {
    if (mode != ThermalMode::Balanced) {
        log("Starting in the last mode: " + mode);
        setChecked(mode);
        if (enterMode(mode))
            return;
    }
    choose(ThermalMode::Balanced);
}

void ThermalController::setStartInLastMode(bool on) {
    if (_settings)
        _settings->setValue(START_IN_LAST_MODE_KEY, on ? "true" : "false");
}

void ThermalController::keepLastMode(const std::optional<QString>& mode) {
    if (!_settings || !mode)
        return;
    _settings->setValue(LAST_MODE_KEY, *mode);
    // A signal ends the process without the settings' own write at exit.
    _settings->sync();
}

void ThermalController::notify(NotificationGate::Reason reason, const QString& title,
                               const QString& text) {
    if (_notifications.letThrough(reason, _clock()))
        emit notification(title, text);
}

void ThermalController::stop() {
    if (_cycle)
        _cycle->stop();
}

void ThermalController::loadFanSetups() {
    if (_settings) {
        QStringList rejections;
        FanSettings kept(*_settings);
        _boosts = CustomBoosts({kept.load("CPU", rejections), kept.load("GPU", rejections)});
        for (const QString& rejection : rejections)
            log(rejection);
    }
    for (const int fanIdx : FANS_IN_ORDER)
        emit setupKept(fanIdx, _boosts.setup(fanIdx));
}

void ThermalController::offerModes() {
    const QList<std::pair<QString, QString>> profiles = {
        {ThermalMode::Balanced, "balanced profile"},
        {ThermalMode::G_Mode, "performance profile (G mode)"},
        {ThermalMode::Custom, "custom profile"}};
    for (const auto& [mode, profile] : profiles) {
        const auto hardwareMode = thermalModeFromName(mode.toStdString());
        if (!ask<bool>([this, &hardwareMode] {
                 return _awcc.offersMode(*hardwareMode);
             }).value_or(true))
            emit modeLacking(mode, "This laptop's driver offers no " + profile);
    }
}

void ThermalController::watchOnly(const QString& why) {
    _watchOnly = true;
    _failsafeOn = false;
    log("Watch only: " + why);
    emit watchingOnly(why);
    showFirmwareMode();
}

void ThermalController::showFirmwareMode() {
    const std::optional<int> code = firmwareModeCode();
    const std::string_view name =
        code ? thermalModeName(static_cast<AWCCThermal::Mode>(*code)) : std::string_view();
    const QString shown = QString::fromUtf8(name);
    if (_checked != shown) {
        _checked = shown;
        emit modeShown(shown);
    }
}

void ThermalController::setFailsafe(bool on) {
    _failsafeOn = on && !_watchOnly;
}

bool ThermalController::sendBoost(int fanIdx, int boost) {
    QString refusal;
    const std::optional<bool> taken =
        ask<bool>([this, fanIdx, boost] { return _awcc.setFanSpeed(fanIdx, boost); }, &refusal);
    if (!taken && refusal.isEmpty())
        refusal = "The hardware failed to take this boost.";
    else if (taken && !*taken)
        refusal = "The hardware refused this boost.";
    log(QString("Set %1 fan speed to %2: %3")
            .arg(unitOf(fanIdx))
            .arg(boost)
            .arg(outcome(refusal.isEmpty())));
    emit boostRefusal(fanIdx, refusal);
    _sentBoosts.at(fanIdx) = refusal.isEmpty() ? std::optional(boost) : std::nullopt;
    return refusal.isEmpty();
}

void ThermalController::setSliderBoosts(int gpuBoost, int cpuBoost) {
    for (const int fanIdx : FANS_IN_ORDER) {
        if (_boosts.followsCurve(fanIdx))
            continue;
        _boosts.setSliderBoost(fanIdx, fanIdx == AWCCThermal::GPUFanIdx ? gpuBoost : cpuBoost);
        if (_settings)
            FanSettings(*_settings).save(unitOf(fanIdx), _boosts.setup(fanIdx));
    }
    updateFanSpeed();
}

void ThermalController::setFanSetup(int fanIdx, const FanSetup& setup) {
    _boosts.setSetup(fanIdx, setup);
    if (_settings)
        FanSettings(*_settings).save(unitOf(fanIdx), setup);
    emit setupKept(fanIdx, setup);
    if (inCustom())
        _boosts.follow(_lastCpuTemp, _lastGpuTemp);
    showBoost(fanIdx);
    updateFanSpeed();
}

bool ThermalController::inCustom() const {
    return _checked == ThermalMode::Custom && _modeInForce == ThermalMode::Custom;
}

void ThermalController::showBoost(int fanIdx) {
    const bool custom = _checked == ThermalMode::Custom && !_watchOnly;
    emit boostShown(fanIdx, _boosts.boost(fanIdx).value_or(_boosts.setup(fanIdx).boost),
                    custom && !_boosts.followsCurve(fanIdx), custom);
}

void ThermalController::followCurves(const Reading& gpuTemp, const Reading& cpuTemp) {
    _lastCpuTemp = cpuTemp;
    _lastGpuTemp = gpuTemp;
    if (!inCustom())
        return;
    _boosts.follow(cpuTemp, gpuTemp);
    for (const int fanIdx : FANS_IN_ORDER) {
        const std::optional<int> boost = _boosts.boost(fanIdx);
        if (!_boosts.followsCurve(fanIdx) || !boost || boost == _sentBoosts.at(fanIdx))
            continue;
        showBoost(fanIdx);
        sendBoost(fanIdx, *boost);
    }
}

void ThermalController::showNowOnCurves() {
    const Reading hotter =
        _lastCpuTemp && _lastGpuTemp ? std::max(_lastCpuTemp, _lastGpuTemp) : std::nullopt;
    const auto shown = [](const Reading& temperature) -> std::optional<int> {
        if (!temperature)
            return std::nullopt;
        return static_cast<int>(std::clamp<std::int64_t>(*temperature, 0, INT16_MAX));
    };
    for (const int fanIdx : FANS_IN_ORDER) {
        const Reading own = fanIdx == AWCCThermal::GPUFanIdx ? _lastGpuTemp : _lastCpuTemp;
        const Reading followed = _boosts.setup(fanIdx).followsHotter ? hotter : own;
        const OnCurve now{shown(followed), _modeInForce == ThermalMode::Custom
                                               ? _sentBoosts.at(fanIdx)
                                               : std::nullopt};
        // Told only when it moves: most cycles it does not.
        if (now == _onCurve.at(fanIdx))
            continue;
        _onCurve.at(fanIdx) = now;
        emit nowOnCurve(fanIdx, now.first, now.second);
    }
}

void ThermalController::updateFanSpeed() {
    // After a sleep the firmware may have left Custom: the next cycle puts Custom into force again
    // and then sends the boosts.
    if (_watchOnly || _checked != ThermalMode::Custom || sleptSinceLastCycle())
        return;
    bool allTaken = true;
    for (const int fanIdx : FANS_IN_ORDER) {
        // A curve without a temperature yet waits for the next reading.
        if (const std::optional<int> boost = _boosts.boost(fanIdx))
            allTaken &= sendBoost(fanIdx, *boost);
    }
    _boostRefused = !allTaken;
}

bool ThermalController::applyMode(const QString& mode) {
    _modeFailures.remove(mode);
    const auto hardwareMode = thermalModeFromName(mode.toStdString());
    if (!hardwareMode)
        return false;
    QString why;
    const std::optional<bool> taken =
        ask<bool>([this, &hardwareMode] { return _awcc.setMode(*hardwareMode); }, &why);
    if (!taken && !why.isEmpty())
        _modeFailures.insert(mode, why);
    return taken.value_or(false);
}

void ThermalController::choose(const QString& mode) {
    if (_released || _watchOnly)
        return;
    setChecked(mode);
    if (!enterMode(mode)) {
        fallBackFrom(mode);
        quitOnRefusedMode(mode);
    }
}

bool ThermalController::applyAndLog(const QString& mode) {
    const bool ok = applyMode(mode);
    log(QString("Set mode %1: %2").arg(mode, outcome(ok)));
    _modeInForce = ok ? std::optional(mode) : std::nullopt;
    return ok;
}

bool ThermalController::enterMode(const QString& mode) {
    const bool custom = mode == ThermalMode::Custom;
    if (!custom) {
        for (const int fanIdx : FANS_IN_ORDER)
            emit boostRefusal(fanIdx, {});
    }
    _boostRefused = false;
    if (!applyAndLog(mode))
        return false;

    _sentBoosts = {};
    _boosts.restart();
    if (custom)
        _boosts.follow(_lastCpuTemp, _lastGpuTemp);
    for (const int fanIdx : FANS_IN_ORDER)
        showBoost(fanIdx);
    updateFanSpeed();
    return true;
}

void ThermalController::setChecked(const QString& mode) {
    if (_checked == mode)
        return;
    _checked = mode;
    emit modeShown(mode);
}

bool ThermalController::checkMode(const QString& mode) {
    setChecked(mode);
    return _modeInForce == mode || enterMode(mode);
}

bool ThermalController::fallBackFrom(const QString& refused) {
    if (refused != ThermalMode::Balanced && checkMode(ThermalMode::Balanced))
        return true;
    return refused != ThermalMode::G_Mode && checkMode(ThermalMode::G_Mode);
}

void ThermalController::quitOnRefusedMode(const QString& refused) {
    // Nothing more reaches the hardware while the box waits for the user.
    _released = true;
    stop();
    emit modeRefused(refused, _modeFailures.value(refused));
}

void ThermalController::reapplySettings() {
    if (_released || _watchOnly)
        return;
    if (applyAndLog(_checked.value_or(ThermalMode::Balanced)))
        updateFanSpeed();
}

bool ThermalController::sleptSinceLastCycle() const {
    return _lastCycle && _clock() - *_lastCycle > RESUME_GAP;
}

void ThermalController::noticeSleep() {
    if (sleptSinceLastCycle())
        _modeInForce.reset();
    _lastCycle = _clock();
}

std::optional<int> ThermalController::firmwareModeCode() {
    const Reading code =
        ask<Reading>([this] { return _awcc.getModeCode(); }).value_or(std::nullopt);
    return code ? std::optional(static_cast<int>(*code)) : std::nullopt;
}

void ThermalController::followFirmwareMode() {
    const auto inForce =
        _modeInForce ? thermalModeFromName(_modeInForce->toStdString()) : std::nullopt;
    if (!inForce || !_firmwareModeReadable)
        return;
    const std::optional<int> firmware = firmwareModeCode();
    if (!firmware || *firmware == static_cast<int>(*inForce))
        return;
    const std::string_view named = thermalModeName(static_cast<AWCCThermal::Mode>(*firmware));
    const QString outside = named.empty() ? QString::number(*firmware) : QString::fromUtf8(named);
    log("Mode changed outside Quorvent: " + outside);
    reapplySettings();
    notify(NotificationGate::Reason::ModeChangedOutside, "Mode changed outside Quorvent",
           "Another program set " + shownName(outside) + "; Quorvent put " +
               shownName(_checked.value_or(ThermalMode::Balanced)) + " back.");
    // A firmware that names another mode right after taking this one is not read right: its word
    // is no longer taken, or the mode would be sent again every second.
    if (_modeInForce && firmwareModeCode() != static_cast<int>(*inForce))
        _firmwareModeReadable = false;
}

void ThermalController::keepModeInForce() {
    noticeSleep();
    if (_modeInForce != _checked)
        reapplySettings();
    else if (_boostRefused)
        updateFanSpeed();
    followFirmwareMode();
}

void ThermalController::runCycle() {
    if (_released)
        return;
    if (_cycle)
        _cycle->start();
    if (_watchOnly)
        showFirmwareMode();
    else
        keepModeInForce();

    // After a reading that did not come back, the others of the cycle are not waited for: the
    // fail-safe acts on what is missing at once.
    bool silent = false;
    const auto read = [this, &silent](Reading (AWCCThermal::*request)(int), int fanIdx) {
        if (silent)
            return Reading();
        const Reading reading = ask<Reading>([this, request, fanIdx] {
                                    return (_awcc.*request)(fanIdx);
                                }).value_or(std::nullopt);
        silent = !_calls.lastAnswered();
        return reading;
    };
    Readings readings;
    readings.gpuTemp = read(&AWCCThermal::getFanRelatedTemp, AWCCThermal::GPUFanIdx);
    readings.gpuRpm = read(&AWCCThermal::getFanRPM, AWCCThermal::GPUFanIdx);
    readings.cpuTemp = read(&AWCCThermal::getFanRelatedTemp, AWCCThermal::CPUFanIdx);
    readings.cpuRpm = read(&AWCCThermal::getFanRPM, AWCCThermal::CPUFanIdx);
    applyFailsafe(readings.gpuTemp, readings.cpuTemp);
    followCurves(readings.gpuTemp, readings.cpuTemp);
    showNowOnCurves();
    // The hardware answers again once no request of its is left hanging.
    noticeAnswer(!_calls.anyHanging());
    // Last, so that whoever shows the readings has been told all the cycle did.
    emit readingsTaken(readings);
}

void ThermalController::applyFailsafe(const Reading& gpuTemp, const Reading& cpuTemp) {
    const bool tooHot =
        !gpuTemp || *gpuTemp >= FAILSAFE_GPU_TEMP || !cpuTemp || *cpuTemp >= FAILSAFE_CPU_TEMP;
    if (!_failsafeOn || _released || _checked == ThermalMode::G_Mode || !tooHot) {
        _refusedFailsafeAttempts = 0;
        return;
    }
    const bool inForce = checkMode(ThermalMode::G_Mode);
    log("Fail-safe tripped!");
    const QString reason = failsafeReason(gpuTemp, cpuTemp);
    emit failsafeTripped(reason);
    if (inForce) {
        notify(NotificationGate::Reason::FailsafeTrip, "Fail-safe tripped",
               reason + ": G mode is on, the fans run at maximum.");
        return;
    }
    // Balanced at least hands the fans to the firmware until G mode is asked for again.
    if (!fallBackFrom(ThermalMode::G_Mode) || ++_refusedFailsafeAttempts >= FAILSAFE_ATTEMPTS) {
        quitOnRefusedMode(ThermalMode::G_Mode);
        return;
    }
    notify(NotificationGate::Reason::ModeRefused, "G mode refused",
           "The fail-safe asked for G mode (" + reason + "), which the laptop refused: " +
               shownName(_checked.value_or(ThermalMode::Balanced)) + " took over.");
}

ThermalController::Release ThermalController::release() {
    if (_released)
        return Release::AlreadyReleased;
    _released = true;
    stop();
    if (_watchOnly) {
        log("Watch only: the cooling is left as it was");
        return Release::LeftAsItWas;
    }
    const std::optional<QString> mode = _checked;
    const bool balanced = checkMode(ThermalMode::Balanced);
    if (!balanced)
        fallBackFrom(ThermalMode::Balanced);
    // Once the hardware is handed back: a write may fail, or wait.
    keepLastMode(mode);
    if (!balanced)
        return Release::Refused;
    return mode == ThermalMode::Balanced ? Release::StayedBalanced : Release::BackToBalanced;
}
