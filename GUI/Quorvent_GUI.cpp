/*
 * Builds the main window and runs the traffic between it, the tray and the hardware's controller.
 * Whatever the user asks for goes out through request(), which hands a piece of work to
 * `_hardware` and returns with the controller's signals already shown; those signals, connected in
 * connectController(), are what sets the panels, the mode switch and the menus' options. A
 * single-shot timer, started again by each set of readings, tells when the hardware has gone
 * silent. The constructor's order matters: widgets and connections first, then the hardware. On
 * closing, releaseHardware() hands the laptop back once, guarded by `_released`, and the
 * destructor stops the hardware.
 */
#include "Quorvent_GUI.h"

#include "AppColors.h"
#include "AppIcon.h"
#include "Dialogs.h"
#include "LoginStartChoice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

const QString WATCH_ONLY =
    "Watch only: this user may not change the cooling, so the modes, the fan boosts and the "
    "fail-safe are off. The fail-safe cannot act: nothing switches the fans to G mode if the "
    "laptop runs too hot.";
const QString CANNOT_CHANGE = "Watch only: this user may not change the thermal mode";

// Stands in `_leftBehind` for the controller's own farewell when the release request gets no
// answer.
const QString NOT_ANSWERED = "the hardware does not answer, so the laptop could not be handed back "
                             "to its firmware; what it has in force is not known";

// The modes as the switch and the tray's menu offer them, in this order.
const QList<QRadioButtonSet::Option> MODES{{"Balanced", Quorvent_GUI::ThermalMode::Balanced},
                                           {"G mode", Quorvent_GUI::ThermalMode::G_Mode},
                                           {"Custom", Quorvent_GUI::ThermalMode::Custom}};

} // namespace

// Milliseconds since the system clock's epoch. Setting the machine's time can make this step
// backwards, so two calls need not come in rising order.
std::chrono::milliseconds Quorvent_GUI::wallClock() {
    // The monotonic clock stands still while a Linux machine sleeps; the wall clock goes on.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
}

// Members are initialised in the order the class declares them, so `_clock` has to come before
// `_hardware`: it copies `clock`, which the next initialiser moves from.
Quorvent_GUI::Quorvent_GUI(AWCCThermal& awcc, Clock clock, QSettings* settings)
    : _clock(clock),
      _hardware(std::make_unique<ThermalController>(awcc, std::move(clock), settings), *this),
      _menus(MODES) {
    setFixedSize(600, 0);
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(appIcon());
    // The limits are given GPU first, CPU second, the same order in which showReadings() passes
    // the temperatures to showTemps(). This has to exist before connectMenus(), which connects its
    // signals.
    trayPresence =
        new TrayPresence(*this, _menus.trayMenu(), APP_NAME, {GPU_COLOR_LIMITS, CPU_COLOR_LIMITS});
    tray = &trayPresence->icon();
    // The callback uses `_notices`, which is created further down, so nothing may notify before
    // the constructor has reached that point.
    _notifier = new Notifier(
        *trayPresence,
        [this](const QString& line) {
            _notices->showNotification(line);
            trayPresence->showNotices(_notices->redLines());
            showFromTray();
        },
        this);
    connectMenus();
    setObjectName("QMainWindow");
    setWindowTitle(APP_NAME);

    _thermalGPU =
        new ThermalUnitWidget(nullptr, "GPU", {0, 95}, GPU_COLOR_LIMITS, {0, 5500}, {120, 20});
    _thermalCPU =
        new ThermalUnitWidget(nullptr, "CPU", {0, 110}, CPU_COLOR_LIMITS, {0, 5500}, {120, 20});
    auto* unitsRow = new QHBoxLayout;
    unitsRow->addWidget(_thermalGPU);
    unitsRow->addWidget(_thermalCPU);

    // The switch throws std::invalid_argument for a value it does not hold, so each mode later
    // given to setChecked() or disableOption() has to be in MODES.
    _modeSwitch = new QRadioButtonSet(nullptr, std::nullopt, MODES);
    _failsafeCB = new FailsafeSwitch(FAILSAFE_GPU_TEMP, FAILSAFE_CPU_TEMP);

    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(_modeSwitch, 0, Qt::AlignLeft);
    modeRow->addWidget(_failsafeCB, 0, Qt::AlignRight);
    _column = new QVBoxLayout;
    _column->addLayout(unitsRow);
    _column->addLayout(modeRow);
    _column->setAlignment(Qt::AlignTop);
    _column->setContentsMargins(10, 0, 10, 0);
    setLayout(_column);
    // Has to come before connectController(): showStatus() and showAnswering() use it without a
    // check.
    _notices = std::make_unique<WindowNotices>(*this, *_column, NO_ANSWER);

    // Started afresh by each cycle's readings, so that it wakes nobody while they come.
    _signsOfLife.setSingleShot(true);
    // Must be longer than the gap between two cycles' readings, or the window would report silence
    // between them. Started before the hardware, the timer also covers a first reading that never
    // comes.
    _signsOfLife.setInterval(SIGNS_OF_LIFE_MS);
    connect(&_signsOfLife, &QTimer::timeout, this, &Quorvent_GUI::missSignsOfLife);
    _signsOfLife.start();
    _curveEditors = new CurveEditors(_history, *this);
    connect(_curveEditors, &CurveEditors::setupChosen, this,
            [this](int fanIdx, const FanSetup& setup) {
                request([fanIdx, setup](ThermalController& controller) {
                    controller.setFanSetup(fanIdx, setup);
                });
            });
    // The connections come before the first request, so that what the controller tells while it
    // starts reaches the widgets.
    connectController();
    _hardware.start();
    request([](ThermalController& controller) { controller.start(); });

    // Set after the controller's start, so the modes shown during it do not call back as if the
    // user had chosen them.
    _modeSwitch->setOnChange([this](const QString& mode) { onModeChange(mode); });
    connect(_failsafeCB, &FailsafeSwitch::changed, this, &Quorvent_GUI::onFailsafeToggled);
    for (const int fanIdx : {AWCCThermal::GPUFanIdx, AWCCThermal::CPUFanIdx}) {
        // Whichever slider moves, both positions are sent, since setSliderBoosts() takes the pair.
        // They are read here and captured as plain numbers, so the work itself touches no widget.
        panelOf(fanIdx)->speedSliderChanged([this] {
            const int gpu = _thermalGPU->getSpeedSlider();
            const int cpu = _thermalCPU->getSpeedSlider();
            request([gpu, cpu](ThermalController& controller) {
                controller.setSliderBoosts(gpu, cpu);
            });
        });
        // The setup is read when the user asks for the editor, so it opens on the one the panel
        // holds then, not on that of the time of connecting.
        connect(panelOf(fanIdx), &ThermalUnitWidget::curveEditRequested, this,
                [this, fanIdx] { _curveEditors->open(fanIdx, panelOf(fanIdx)->setup()); });
    }
}

Quorvent_GUI::~Quorvent_GUI() {
    if (stopHardware())
        return;
    // Neither the thread nor what it uses may be destroyed while it runs.
    std::cerr << "The hardware does not answer: Quorvent ends without waiting for it" << std::endl;
    // std::_Exit() runs no destructors and need not flush the C streams, so text still buffered in
    // stdout could be lost without this.
    std::fflush(stdout);
    std::_Exit(1);
}

bool Quorvent_GUI::stopHardware() {
    return _hardware.stop();
}

// After the release silence is expected and is not reported as trouble.
void Quorvent_GUI::missSignsOfLife() {
    if (!_released)
        showAnswering(false);
}

// Reached from the timer, from an unanswered request and from the controller's signal. The first
// two only ever report false; the way back to true is the signal. Repeats are dropped, so the
// notice changes only when the state does.
void Quorvent_GUI::showAnswering(bool answering) {
    if (answering == _hardwareAnswers)
        return;
    _hardwareAnswers = answering;
    _notices->showAnswering(answering);
    trayPresence->showNotices(_notices->redLines());
}

void Quorvent_GUI::showStatus(const QString& status) {
    _notices->showStatus(status);
    trayPresence->showNotices(_notices->redLines());
}

void Quorvent_GUI::connectController() {
    ThermalController* controller = &_hardware.controller();
    connect(controller, &ThermalController::readingsTaken, this, &Quorvent_GUI::showReadings);
    connect(controller, &ThermalController::modeShown, this, &Quorvent_GUI::showMode);
    // Each is received by the window itself, which request() shows at once.
    connect(
        controller, &ThermalController::modeLacking, this,
        [this](const QString& mode, const QString& why) { _modeSwitch->disableOption(mode, why); });
    connect(controller, &ThermalController::watchingOnly, this, &Quorvent_GUI::watchOnly);
    connect(controller, &ThermalController::boostShown, this, &Quorvent_GUI::showBoost);
    connect(
        controller, &ThermalController::boostRefusal, this,
        [this](int fanIdx, const QString& reason) { panelOf(fanIdx)->setSpeedRefusal(reason); });
    connect(controller, &ThermalController::setupKept, this,
            [this](int fanIdx, const FanSetup& setup) { panelOf(fanIdx)->showSetup(setup); });
    connect(controller, &ThermalController::nowOnCurve, this,
            [this](int fanIdx, std::optional<int> temperature, std::optional<int> boost) {
                _curveEditors->showNow(fanIdx, temperature, boost);
            });
    connect(controller, &ThermalController::modeRefused, this, &Quorvent_GUI::quitOnRefusedMode);
    connect(controller, &ThermalController::hardwareAnswering, this, &Quorvent_GUI::showAnswering);
    connect(controller, &ThermalController::statusShown, this, &Quorvent_GUI::showStatus);
    connect(controller, &ThermalController::inForceShown, this,
            [this](const QString& summary) { trayPresence->showInForce(summary); });
    connect(controller, &ThermalController::notification, this, &Quorvent_GUI::notify);
    connect(controller, &ThermalController::failsafeTripped, this, [this](const QString& reason) {
        markInHistory(History::EventKind::Failsafe, "Fail-safe: " + reason);
    });
    // setChecked() on an action emits toggled(), not triggered(). The menus' handlers listen to
    // triggered(), so showing the controller's setting here does not send it back as a new
    // request.
    connect(controller, &ThermalController::startInLastModeShown, this,
            [this](bool on) { _menus.startInLastMode->setChecked(on); });
    connect(controller, &ThermalController::keepMyModeShown, this,
            [this](bool on) { _menus.keepMyMode->setChecked(on); });
}

// Returns false when the hardware gave no answer, and the caller then goes on regardless. The work
// must therefore own what it uses: captured copies, or a shared_ptr as in releaseHardware(), never
// references to the caller's locals.
bool Quorvent_GUI::request(std::function<void(ThermalController&)> work) {
    // What the controller told while it worked is shown before the caller goes on.
    const bool answered = _hardware.request(std::move(work));
    if (!answered)
        showAnswering(false);
    return answered;
}

// Any index other than GPUFanIdx gives the CPU's panel; there is no range check.
ThermalUnitWidget* Quorvent_GUI::panelOf(int fanIdx) const {
    return fanIdx == AWCCThermal::GPUFanIdx ? _thermalGPU : _thermalCPU;
}

// Any of the four readings may be missing. The panels then keep their last value, while the
// history and the tray are given the gap: with no GPU temperature and a CPU at 60, the GPU panel
// stays as it was and showTemps() gets an empty value and 60. cycleShown() comes last, when
// everything shows the new readings.
void Quorvent_GUI::showReadings(const ThermalController::Readings& readings) {
    _signsOfLife.start();
    _history.record(_clock(),
                    {readings.gpuTemp, readings.gpuRpm, readings.cpuTemp, readings.cpuRpm});
    if (_historyWindow)
        _historyWindow->historyChanged();
    if (readings.gpuTemp)
        _thermalGPU->setTemp(*readings.gpuTemp);
    if (readings.gpuRpm)
        _thermalGPU->setFanRPM(*readings.gpuRpm);
    if (readings.cpuTemp)
        _thermalCPU->setTemp(*readings.cpuTemp);
    if (readings.cpuRpm)
        _thermalCPU->setFanRPM(*readings.cpuRpm);
    trayPresence->showTemps(readings.gpuTemp, readings.cpuTemp);
    emit cycleShown();
}

void Quorvent_GUI::showMode(const QString& mode) {
    // Empty: a mode of the firmware's own, which a window that only watches shows as none.
    markInHistory(History::EventKind::ModeChange,
                  "Mode: " + (mode.isEmpty() ? QString("the firmware's own")
                                             : ThermalController::shownName(mode)));
    // setChecked() calls the switch's callback even when called from code. The flag makes
    // onModeChange() return at once; without it, a mode the controller has just reported would go
    // back to it as the user's choice.
    _showingMode = true;
    if (mode.isEmpty())
        _modeSwitch->clearChecked();
    else
        _modeSwitch->setChecked(mode);
    _showingMode = false;
}

void Quorvent_GUI::showBoost(int fanIdx, int boost, bool movable, bool curveEditable) {
    ThermalUnitWidget* panel = panelOf(fanIdx);
    panel->setSpeedDisabled(!movable);
    panel->setCurveEditable(curveEditable);
    // Set from the controller, the slider sends nothing back.
    panel->blockSignals(true);
    // If this did call back, one fan's boost would return as a setSliderBoosts() request carrying
    // the other slider's position too.
    panel->setSpeedSlider(boost);
    panel->blockSignals(false);
}

// Serves both the switch and the tray's menu. A click in the menu runs choose(); if the controller
// then tells modeShown, showMode() moves the switch before request() returns, and the callback
// this causes stops at `_showingMode`. The menus are updated last because they copy the switch,
// and so follow the controller's answer rather than the click.
void Quorvent_GUI::onModeChange(const QString& mode) {
    if (_showingMode)
        return;
    // The user has seen what was told in the window meanwhile.
    _notices->showNotification({});
    request([mode](ThermalController& controller) { controller.choose(mode); });
    showModesInMenus();
}

// The switch is the one source for the menus' marks. showMode() does not update them, so the
// tray's menu also calls this each time it is about to open.
void Quorvent_GUI::showModesInMenus() {
    _menus.showModes(*_modeSwitch);
}

void Quorvent_GUI::onFailsafeToggled(bool on) {
    request([on](ThermalController& controller) { controller.setFailsafe(on); });
    showFailsafeOn(on);
}

void Quorvent_GUI::showFailsafeOn(bool on) {
    trayPresence->showFailsafeOff(!on);
}

void Quorvent_GUI::watchOnly(const QString& why) {
    _watchOnly = true;
    // Disabling stops the user's clicks only: a disabled button can still be checked from code, so
    // showMode() goes on showing the mode in force.
    for (const QString& mode : {ThermalMode::Balanced, ThermalMode::G_Mode, ThermalMode::Custom})
        _modeSwitch->disableOption(mode, CANNOT_CHANGE);
    _menus.startInLastMode->setEnabled(false);
    _menus.keepMyMode->setEnabled(false);
    for (ThermalUnitWidget* panel : {_thermalGPU, _thermalCPU})
        panel->setSpeedDisabled(true);
    _failsafeCB->cannotAct();
    showFailsafeOn(false);

    _notices->showWatchOnly(WATCH_ONLY + "\n" + why);
}

void Quorvent_GUI::showSettingsTrouble(const QString& text) {
    _notices->showSettingsTrouble(text);
}

// Runs before the mode switch and the hardware's start, so it may only connect: several of the
// slots use members that the constructor sets later.
void Quorvent_GUI::connectMenus() {
    connect(_menus.show, &QAction::triggered, this, &Quorvent_GUI::showFromTray);
    connect(_menus.history, &QAction::triggered, this, &Quorvent_GUI::showHistory);
    connect(_menus.about, &QAction::triggered, this, [] {
        alert("About", APP_NAME + " v" + APP_VERSION, APP_DESCRIPTION + "\n" + APP_URL);
    });
    new LoginStartChoice(*_menus.startAtLogin, {&_menus.windowMenu(), &_menus.trayMenu()}, this);
    connect(_menus.startInLastMode, &QAction::triggered, this, [this](bool on) {
        request([on](ThermalController& controller) { controller.setStartInLastMode(on); });
    });
    connect(_menus.keepMyMode, &QAction::triggered, this, [this](bool on) {
        request([on](ThermalController& controller) { controller.setKeepMyMode(on); });
    });
    // Goes through closeEvent(), so leaving from a menu hands the laptop back just as closing the
    // window does.
    connect(_menus.exit, &QAction::triggered, this, &QWidget::close);
    connect(&_menus, &AppMenus::modeChosen, this, &Quorvent_GUI::onModeChange);
    connect(&_menus.trayMenu(), &QMenu::aboutToShow, this, &Quorvent_GUI::showModesInMenus);
    connect(trayPresence, &TrayPresence::toggleWindow, this, &Quorvent_GUI::toggleFromTray);
    connect(trayPresence, &TrayPresence::restoreWindow, this, &Quorvent_GUI::showFromTray);
    // The menu key, and Shift+F10 where there is none, open the window's menu as a right click.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] {
            // A key press has no position, so the menu opens at the middle of the focused widget,
            // or of the window when none has the focus. A widget of 120 by 20 pixels gives (59,
            // 9), then mapped to the screen.
            const QWidget* at = focusWidget() ? focusWidget() : this;
            openWindowMenu(at->mapToGlobal(at->rect().center()));
        });
    }
}

void Quorvent_GUI::openWindowMenu(const QPoint& where) {
    // popup() returns at once, so the event handler that called it ends while the menu is still
    // open.
    _menus.windowMenu().popup(where);
}

void Quorvent_GUI::showHistory() {
    // Made on first use and reused afterwards. Until then showReadings() and markInHistory()
    // record without a window to tell.
    if (!_historyWindow) {
        // Its own window, which goes with this one.
        _historyWindow = new HistoryWindow(_history, this);
    }
    // Three steps for three cases: the window may be minimised, behind others, or without the
    // focus.
    _historyWindow->showNormal();
    _historyWindow->raise();
    _historyWindow->activateWindow();
}

void Quorvent_GUI::markInHistory(History::EventKind kind, const QString& text) {
    // The same clock stamps readings and events, so both lie on one time axis.
    _history.mark(_clock(), kind, text);
    if (_historyWindow)
        _historyWindow->historyChanged();
}

void Quorvent_GUI::notify(const QString& title, const QString& text) {
    _notifier->notify(title, text);
    emit notified(title, text);
}

void Quorvent_GUI::showFromTray() {
    showNormal();
    raise();
    activateWindow();
}

void Quorvent_GUI::toggleFromTray() {
    // Qt counts a minimised window as visible, so without the second test a click would hide it
    // instead of bringing it back.
    if (isVisible() && !isMinimized())
        hide();
    else
        showFromTray();
}

void Quorvent_GUI::updateOutput() {
    // Runs a cycle now rather than waiting for the next; the readings it tells are shown before
    // this returns.
    request([](ThermalController& controller) { controller.runCycle(); });
}

void Quorvent_GUI::reapplySettings() {
    request([](ThermalController& controller) { controller.reapplySettings(); });
}

void Quorvent_GUI::quitOnRefusedMode(const QString& mode, const QString& why) {
    // The controller has let go of the hardware.
    _released = true;
    errorExit("Failed to set mode " + mode,
              why.isEmpty() ? "Program is terminated" : "Program is terminated\n\n" + why);
}

// Does its work once; later calls return at once. The result is kept in `_leftBehind`, whether or
// not a dialog is shown.
void Quorvent_GUI::releaseHardware(Farewell farewell) {
    if (_released)
        return;
    // Set before the request, not after: signals are shown while it runs, and anything they lead
    // to that ends up here again must not release twice.
    _released = true;
    struct Outcome {
        ThermalController::Release release = ThermalController::Release::AlreadyReleased;
        QString why;
        QString farewell;
    };
    // Shared rather than local, because an unanswered request lets this method return while its
    // work may still hold the outcome and write to it.
    const auto outcome = std::make_shared<Outcome>();
    const bool answered = request([outcome](ThermalController& controller) {
        // The release comes first; the two calls after it ask how it went.
        outcome->release = controller.release();
        outcome->why = controller.failureOf(ThermalMode::Balanced);
        outcome->farewell = controller.farewell();
    });
    _leftBehind = answered ? outcome->farewell : NOT_ANSWERED;
    if (!answered) {
        std::cout << "The hardware does not answer: the laptop could not be handed back to its "
                     "firmware"
                  << std::endl;
        return;
    }
    // Unattended means that nobody is there to close a dialog, so even a refusal ends here, with
    // only `_leftBehind` to tell of it.
    if (farewell == Farewell::Unattended)
        return;
    if (outcome->release == ThermalController::Release::Refused)
        quitOnRefusedMode(ThermalMode::Balanced, outcome->why);
    if (outcome->release == ThermalController::Release::BackToBalanced)
        alert("Mode changed", "Thermal mode has been reset to Balanced");
}

void Quorvent_GUI::closeEvent(QCloseEvent* event) {
    // Comes before the event is accepted, so the dialogs appear while the window is still open. A
    // second close finds `_released` set and shows none.
    releaseHardware(Farewell::Interactive);
    event->accept();
    // Closing from the tray leaves no visible window whose closing would end the application.
    QCoreApplication::quit();
}

void Quorvent_GUI::changeEvent(QEvent* event) {
    const bool minimised =
        event->type() == QEvent::WindowStateChange && windowState().testFlag(Qt::WindowMinimized);
    // Without a tray there is nothing to restore a hidden window from: minimise as usual.
    if (minimised && QSystemTrayIcon::isSystemTrayAvailable()) {
        // Hidden, the window is still marked as minimised; showNormal() in showFromTray() clears
        // that when it comes back.
        event->ignore();
        hide();
        return;
    }
    QWidget::changeEvent(event);
}

void Quorvent_GUI::mouseReleaseEvent(QMouseEvent* event) {
    // Only clicks that no child widget has accepted arrive here; a child that handles the right
    // button itself keeps it.
    if (event->button() == Qt::RightButton) {
        openWindowMenu(event->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
