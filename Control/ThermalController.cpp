/*
 * Runs a laptop's cooling policy as one repeating cycle on the thread that talks to the hardware.
 * A cycle takes the readings, settles which mode is in force, lets the fail-safe overrule it, then
 * moves the fans' boosts and tells the window by signals. User choices and outside changes meet in
 * the mode wanted, which the cycle sends again whenever it differs from the mode in force. start()
 * has to come first, as it loads the setups and makes the timer; release() hands the hardware
 * back, and _released then turns away further cycles and choices.
 */
#include "ThermalController.h"

#include "ControlLog.h"
#include "ThermalModeNames.h"

namespace {

constexpr std::array FANS_IN_ORDER{AWCCThermal::GPUFanIdx, AWCCThermal::CPUFanIdx};

} // namespace

// Members are initialised in the order the header declares them, so _link has to stay declared
// before _modes and _boosts, and those two before _failsafe and _report, which are built from
// them. `settings` may be null.
ThermalController::ThermalController(AWCCThermal& awcc, Clock clock, QSettings* settings)
    : _clock(std::move(clock)), _settings(settings), _kept(settings),
      _link(awcc, [this](bool answered) { noticeAnswer(answered); }), _modes(_link),
      _boosts(_link, settings), _failsafe(_modes, _boosts), _report(_modes, _boosts, _failsafe) {
    // Qt needs these types registered to carry them in queued signals, as between this thread and
    // the window's.
    qRegisterMetaType<ThermalController::Readings>();
    qRegisterMetaType<FanSetup>();
    connectParts();
}

void ThermalController::connectParts() {
    connect(&_modes, &ModeKeeper::modeShown, this, &ThermalController::modeShown);
    connect(&_boosts, &FanBoosts::boostShown, this, &ThermalController::boostShown);
    connect(&_boosts, &FanBoosts::boostRefusal, this, &ThermalController::boostRefusal);
    connect(&_boosts, &FanBoosts::setupKept, this, &ThermalController::setupKept);
    connect(&_boosts, &FanBoosts::nowOnCurve, this, &ThermalController::nowOnCurve);
}

// The log line and the signal go out on each call, while the notification passes the gate, so a
// link that comes and goes is logged in full but pops up at most once a minute.
void ThermalController::noticeAnswer(bool answered) {
    logLine(answered ? QString("The hardware answers again")
                     : QString("The hardware does not answer within %1 ms: what it has not "
                               "answered counts as failed, and a missing reading trips the "
                               "fail-safe")
                           .arg(ANSWER_BOUND.count()));
    emit hardwareAnswering(answered);
    if (!answered)
        notify(NotificationGate::Reason::NoAnswer, "The hardware does not answer",
               "Its readings count as missing, so the fail-safe asks for G mode.");
}

// The setups are loaded before a mode is entered, because entering Custom sends boosts at once.
// The timer made here first runs when runCycle() starts it. If startIn() ends in a refusal,
// _released is set, so that runCycle() returns at once and the timer stays idle.
void ThermalController::start() {
    _cycle = std::make_unique<QPeriodic>(this, CYCLE_MS, [this] { runCycle(); });
    _boosts.load();
    loadKeepMyMode();
    offerModes();
    // The outer optional is empty when the hardware gave no answer, the inner one when control is
    // not denied. Both end as "not denied", so a silent hardware does not lead to watching only.
    const auto denied =
        _link
            .ask<std::optional<std::string>>({HardwareLink::Kind::Offers},
                                             [](AWCCThermal& awcc) { return awcc.controlDenied(); })
            .value_or(std::nullopt);
    if (denied) {
        watchOnly(QString::fromStdString(*denied));
    } else {
        if (const std::optional<bool> startsInLast = _kept.startsInLastMode())
            emit startInLastModeShown(*startsInLast);
        startIn(_kept.startMode());
    }
    runCycle();
}

// A kept mode gets one try without a fall-back or a box. If it is refused, choose() replaces it
// with Balanced, in _chosen too, and only a refusal of Balanced ends the program.
void ThermalController::startIn(const QString& mode) {
    if (mode != ThermalMode::Balanced) {
        logLine("Starting in the last mode: " + mode);
        _chosen = mode;
        _modes.want(mode);
        if (enterMode(mode))
            return;
    }
    choose(ThermalMode::Balanced);
}

void ThermalController::setStartInLastMode(bool on) {
    _kept.setStartInLastMode(on);
}

void ThermalController::setKeepMyMode(bool on) {
    _keepMyMode = on;
    _kept.setKeepMyMode(on);
}

// Without settings no signal is sent, and outside changes are followed, as _keepMyMode starts
// false.
void ThermalController::loadKeepMyMode() {
    if (!_settings)
        return;
    _keepMyMode = _kept.keepsMyMode();
    emit keepMyModeShown(_keepMyMode);
}

void ThermalController::notify(NotificationGate::Reason reason, const QString& title,
                               const QString& text) {
    // A notification held back does not prolong the wait: after one shown at 0 s, one at 30 s is
    // dropped and one at 60 s is shown.
    if (_notifications.letThrough(reason, _clock()))
        emit notification(title, text);
}

void ThermalController::stop() {
    if (_cycle)
        _cycle->stop();
}

void ThermalController::offerModes() {
    const QList<std::pair<QString, QString>> profiles = {
        {ThermalMode::Balanced, "balanced profile"},
        {ThermalMode::G_Mode, "performance profile (G mode)"},
        {ThermalMode::Custom, "custom profile"}};
    // A mode counts as lacking only on a clear no: a question left unanswered gives true. Each
    // name listed must be one thermalModeFromName() knows, since its result is dereferenced.
    for (const auto& [mode, profile] : profiles) {
        const auto hardwareMode = thermalModeFromName(mode.toStdString());
        if (!_link
                 .ask<bool>(
                     {HardwareLink::Kind::Offers},
                     [mode = *hardwareMode](AWCCThermal& awcc) { return awcc.offersMode(mode); })
                 .value_or(true))
            emit modeLacking(mode, "This laptop's driver offers no " + profile);
    }
}

void ThermalController::watchOnly(const QString& why) {
    _watchOnly = true;
    _report.watchOnly();
    _failsafe.setOn(false);
    logLine("Watch only: " + why);
    emit watchingOnly(why);
    _modes.showFirmwareMode();
}

// Watching only wins over the user's switch, since a fail-safe that is on would try to change the
// mode.
void ThermalController::setFailsafe(bool on) {
    _failsafe.setOn(on && !_watchOnly);
}

// Outside Custom the boosts are only stored; enterMode() sends them once Custom is taken.
void ThermalController::setSliderBoosts(int gpuBoost, int cpuBoost) {
    _boosts.setSliderBoosts(gpuBoost, cpuBoost);
    updateFanSpeed();
}

void ThermalController::setFanSetup(int fanIdx, const FanSetup& setup) {
    // The two calls ask different questions: inCustom() needs Custom both wanted and in force,
    // while customChecked() is already true when Custom is wanted but not yet taken, or lost in a
    // sleep.
    _boosts.setSetup(fanIdx, setup, inCustom());
    _boosts.show(fanIdx, customChecked());
    updateFanSpeed();
}

void ThermalController::updateFanSpeed() {
    if (!customChecked() || sleptSinceLastCycle())
        return;
    _boosts.sendAll();
    showStatus();
}

// The result speaks for the mode alone: boosts refused in Custom still give true, and
// keepModeInForce() sends them again in the next cycle. When the mode is refused, the boosts'
// state is left as it was.
bool ThermalController::enterMode(const QString& mode) {
    if (mode != ThermalMode::Custom) {
        for (const int fanIdx : FANS_IN_ORDER)
            emit boostRefusal(fanIdx, {});
    }
    if (!_modes.apply(mode))
        return false;
    if (mode != ThermalMode::Custom)
        _boosts.leaveCustom();
    _boosts.restart(customChecked());
    updateFanSpeed();
    return true;
}

// A refused choice is not kept for the next start, although _chosen holds it: quitOnRefusedMode()
// sets _released, and release() then returns before it saves.
void ThermalController::choose(const QString& mode) {
    if (_released || _watchOnly)
        return;
    _failsafe.userChose();
    _chosen = mode;
    _modes.want(mode);
    if (!enterMode(mode)) {
        fallBackFrom(mode);
        quitOnRefusedMode(mode, _modes.failureOf(mode));
    }
    // A trip's line goes with the user's choice.
    showStatus();
}

// `mode` stays the one wanted even when it is refused. Nothing is sent if it is already in force.
bool ThermalController::checkMode(const QString& mode) {
    _modes.want(mode);
    return _modes.inForce() == mode || enterMode(mode);
}

// After Custom this tries Balanced, then G mode; after Balanced only G mode; after G mode only
// Balanced. False means that none of those tried was taken.
bool ThermalController::fallBackFrom(const QString& refused) {
    if (refused != ThermalMode::Balanced && checkMode(ThermalMode::Balanced))
        return true;
    return refused != ThermalMode::G_Mode && checkMode(ThermalMode::G_Mode);
}

void ThermalController::quitOnRefusedMode(const QString& refused, const QString& why) {
    // Nothing more reaches the hardware while the box waits for the user.
    _released = true;
    stop();
    emit modeRefused(refused, why);
}

// Unlike enterMode(), this neither clears shown refusals nor restarts the boosts, as the user's
// choice has not changed. After a failure the mode in force stays unknown, so the next cycle tries
// again.
void ThermalController::reapplySettings() {
    if (_released || _watchOnly)
        return;
    const QString mode = _modes.wanted().value_or(ThermalMode::Balanced);
    if (!_modes.apply(mode))
        return;
    if (mode != ThermalMode::Custom)
        _boosts.leaveCustom();
    updateFanSpeed();
}

// The gap must exceed the bound: 5000 ms after the last cycle is no sleep, 5001 ms is. Before the
// first cycle there is nothing to compare with, so boosts may be sent during start().
bool ThermalController::sleptSinceLastCycle() const {
    return _lastCycle && _clock() - *_lastCycle > RESUME_GAP;
}

// The check has to come before the new time is stored, or no gap would be seen. Storing it also
// lets updateFanSpeed() send again, which reapplySettings() relies on later in the same cycle.
void ThermalController::noticeSleep() {
    if (sleptSinceLastCycle())
        _modes.forget();
    _lastCycle = _clock();
}

void ThermalController::followFirmwareMode() {
    const std::optional<ModeKeeper::OutsideChange> change = _modes.readBack(_clock());
    if (!change)
        return;
    logLine("Mode changed outside Quorvent: " + change->name);
    // A fail-safe that holds outranks the wish to follow, so another program cannot end its G mode
    // this way.
    if (_keepMyMode || _failsafe.holding())
        putBack(*change);
    else
        takeUp(*change);
}

void ThermalController::putBack(const ModeKeeper::OutsideChange& change) {
    // What goes back is the mode wanted, which may be the fail-safe's rather than _chosen.
    reapplySettings();
    notify(NotificationGate::Reason::ModeChangedOutside, "Mode changed outside Quorvent",
           "Another program set " + shownName(change.name) + "; Quorvent put " +
               shownName(_modes.wanted().value_or(ThermalMode::Balanced)) + " back.");
}

void ThermalController::takeUp(const ModeKeeper::OutsideChange& change) {
    // This has to run first: inCustom() and firmwareOwn() below depend on what it records. For one
    // of the firmware's own modes _chosen is left alone, so the next start still uses the last of
    // the three modes chosen.
    _modes.takeUp(change);
    if (change.mode) {
        // The owner's choice, made with the desktop's hands.
        _chosen = change.mode;
        if (!inCustom()) {
            for (const int fanIdx : FANS_IN_ORDER)
                emit boostRefusal(fanIdx, {});
        }
        _boosts.restart(customChecked());
        updateFanSpeed();
    }
    const QString named = change.mode ? shownName(*change.mode) : *_modes.firmwareOwn();
    logLine("Following the mode set outside: " + named);
    notify(NotificationGate::Reason::ModeChangedOutside, "The desktop set " + named,
           "Quorvent follows it. To have Quorvent put its own mode back instead, check \"Keep my "
           "mode\" in its menu.");
    showStatus();
}

void ThermalController::keepModeInForce() {
    noticeSleep();
    // Refused boosts need their own retry only while the mode stands, because reapplySettings()
    // sends them itself.
    if (_modes.inForce() != _modes.wanted())
        reapplySettings();
    else if (_boosts.refused())
        updateFanSpeed();
    followFirmwareMode();
}

ThermalController::Readings ThermalController::read() {
    using Kind = HardwareLink::Kind;
    // The readings first: a mode or a boost that hangs then costs the fail-safe nothing.
    std::vector<HardwareLink::Part> parts = {{Kind::Temperature, AWCCThermal::GPUFanIdx},
                                             {Kind::Rpm, AWCCThermal::GPUFanIdx},
                                             {Kind::Temperature, AWCCThermal::CPUFanIdx},
                                             {Kind::Rpm, AWCCThermal::CPUFanIdx}};
    // What the cycle reads back goes with them, in the same hand-off.
    if (_watchOnly || _modes.readsBack(_clock()))
        parts.push_back({Kind::Mode});
    // The mode in force is asked, not the one wanted, as the fail-safe may hold its highest boosts
    // in Custom while it wants G mode.
    if (_modes.inForce() == ThermalMode::Custom) {
        for (const int fanIdx : _boosts.readBackDue())
            parts.push_back({Kind::Boost, fanIdx});
    }
    const std::vector<Reading> taken = _link.readAll(parts);
    // The indexes follow the first four parts above, so further parts must be added after them.
    return {.gpuTemp = taken[0], .gpuRpm = taken[1], .cpuTemp = taken[2], .cpuRpm = taken[3]};
}

void ThermalController::runCycle() {
    if (_released)
        return;
    if (_cycle)
        _cycle->start();
    const Readings readings = read();
    if (_watchOnly)
        _modes.showFirmwareMode();
    else
        keepModeInForce();
    // Kept for leaveBoosts(), which runs outside a cycle and judges by the last readings.
    _lastGpuTemp = readings.gpuTemp;
    _lastCpuTemp = readings.cpuTemp;
    // Comes after the mode is settled, so that a trip overrules a mode taken up from outside in
    // this same cycle.
    applyFailsafe(readings);
    // A cycle that comes late (after a sleep) counts as one: a ceiling's boost then rises no
    // faster than its bound allows a cycle, never by a leap.
    _boosts.follow(readings.gpuTemp, readings.cpuTemp, inCustom(), CYCLE_MS / 1000.0);
    // Also the fail-safe's highest boosts, in Custom while G mode cannot be had.
    if (_modes.inForce() == ThermalMode::Custom)
        _boosts.followFirmware();
    _boosts.showOnCurves(_modes.inForce() == ThermalMode::Custom);
    _link.noticeHanging();
    showStatus();
    // Last, so that whoever shows the readings has been told all the cycle did.
    emit readingsTaken(readings);
}

void ThermalController::applyFailsafe(const Readings& readings) {
    if (_released)
        return;
    const FailSafe::Outcome outcome = _failsafe.act(readings.gpuTemp, readings.cpuTemp);
    const QString reason = _failsafe.reason();
    // A trip is reported whatever the outcome, so the window hears of it even when G mode was
    // refused.
    if (_failsafe.justTripped()) {
        _report.tripped(_clock());
        emit failsafeTripped(reason);
    }
    switch (outcome) {
    case FailSafe::Outcome::Tripped:
        notify(NotificationGate::Reason::FailsafeTrip, "Fail-safe tripped",
               reason + ": G mode is on, the fans run at maximum.");
        break;
    case FailSafe::Outcome::RaisedToMax:
        notify(NotificationGate::Reason::ModeRefused, "G mode cannot be set",
               "The fail-safe asked for G mode (" + reason +
                   "), which the laptop did not take: the fans' boosts are at 120 instead.");
        break;
    case FailSafe::Outcome::GivesUp: {
        // Balanced at least leaves the fans to the firmware.
        fallBackFrom(ThermalMode::G_Mode);
        // Put together after the fall-back, so that leftInForce() names Balanced if that was
        // taken.
        QString why = _modes.failureOf(ThermalMode::G_Mode);
        if (!why.isEmpty())
            why += "\n\n";
        quitOnRefusedMode(ThermalMode::G_Mode, why +
                                                   "Neither G mode nor the fans' highest boosts "
                                                   "could be set. In force: " +
                                                   leftInForce() + ".");
        break;
    }
    case FailSafe::Outcome::Idle:
    case FailSafe::Outcome::AtMaxBoosts:
    case FailSafe::Outcome::Failing:
        break;
    }
}

// Texts are compared with those last sent, so this may be called after any change without
// repeating a signal.
void ThermalController::showStatus() {
    if (const QString status = _report.status(); status != _status) {
        _status = status;
        emit statusShown(status);
    }
    if (const QString summary = _report.summary(); summary != _summary) {
        _summary = summary;
        emit inForceShown(summary);
    }
}

void ThermalController::leaveBoosts() {
    // lastTaken() is asked below because the refused requests that lead here have emptied
    // inForce().
    const bool hot = _failsafe.holdsMaxBoosts() || FailSafe::tooHot(_lastGpuTemp, _lastCpuTemp);
    // Boosts of 0 leave the fans to the firmware's own curve in Custom; while a temperature is
    // too high, or cannot be read, they stay as they are.
    if (_modes.lastTaken() == ThermalMode::Custom && !hot)
        _boosts.setBoth(0);
    logLine("The laptop could not be handed back to its firmware: the mode left is " +
            leftInForce());
}

ThermalController::Release ThermalController::release() {
    if (_released)
        return Release::AlreadyReleased;
    // Set before anything is sent, so a second call returns at once. checkMode() and enterMode()
    // do not look at it, so the requests below still go out.
    _released = true;
    stop();
    if (_watchOnly) {
        logLine("Watch only: the cooling is left as it was");
        return Release::LeftAsItWas;
    }
    // A copy, as checkMode() changes the mode wanted: leaving Custom gives BackToBalanced, while
    // Balanced wanted all along gives StayedBalanced.
    const std::optional<QString> wanted = _modes.wanted();
    // A Balanced that was not taken leaves the one the hardware last took, if it was Balanced.
    const bool balanced =
        checkMode(ThermalMode::Balanced) || _modes.lastTaken() == ThermalMode::Balanced;
    if (!balanced && !fallBackFrom(ThermalMode::Balanced))
        leaveBoosts();
    // Once the hardware is handed back: a write may fail, or wait.
    if (_chosen)
        _kept.keepLastMode(*_chosen);
    if (!balanced)
        return Release::Refused;
    return wanted == ThermalMode::Balanced ? Release::StayedBalanced : Release::BackToBalanced;
}
