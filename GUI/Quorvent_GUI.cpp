#include "Quorvent_GUI.h"

#include "AppColors.h"
#include "AppIcon.h"
#include "Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QSemaphore>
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

const QString NOT_ANSWERED = "the hardware does not answer, so the laptop could not be handed back "
                             "to its firmware; what it has in force is not known";

} // namespace

std::chrono::milliseconds Quorvent_GUI::wallClock() {
    // The monotonic clock stands still while a Linux machine sleeps; the wall clock goes on.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
}

Quorvent_GUI::Quorvent_GUI(AWCCThermal& awcc, Clock clock, QSettings* settings)
    : trayPicture(new QGageTrayIconEngine({{GPU_COLOR_LIMITS, CPU_COLOR_LIMITS}})),
      trayIcon(trayPicture), _clock(clock),
      _controller(std::make_unique<ThermalController>(awcc, std::move(clock), settings)),
      _loginStart(QCoreApplication::applicationName(), QCoreApplication::applicationFilePath()) {
    setFixedSize(600, 0);
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(appIcon());
    buildTray();
    buildWindowMenu();
    setObjectName("QMainWindow");
    setWindowTitle(APP_NAME);

    _thermalGPU =
        new ThermalUnitWidget(nullptr, "GPU", {0, 95}, GPU_COLOR_LIMITS, {0, 5500}, {120, 20});
    _thermalCPU =
        new ThermalUnitWidget(nullptr, "CPU", {0, 110}, CPU_COLOR_LIMITS, {0, 5500}, {120, 20});
    auto* unitsRow = new QHBoxLayout;
    unitsRow->addWidget(_thermalGPU);
    unitsRow->addWidget(_thermalCPU);

    _modeSwitch = new QRadioButtonSet(nullptr, std::nullopt,
                                      {{"Balanced", ThermalMode::Balanced},
                                       {"G mode", ThermalMode::G_Mode},
                                       {"Custom", ThermalMode::Custom}});
    _failsafeCB = new QCheckBox("Fail-safe");
    _failsafeCB->setToolTip(QString::fromUtf8("Switch to G-mode (fans on max) when GPU temp "
                                              "reaches %1°C or CPU reaches %2°C")
                                .arg(FAILSAFE_GPU_TEMP)
                                .arg(FAILSAFE_CPU_TEMP));
    _failsafeCB->setChecked(true);

    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(_modeSwitch, 0, Qt::AlignLeft);
    modeRow->addWidget(_failsafeCB, 0, Qt::AlignRight);
    _column = new QVBoxLayout;
    _column->addLayout(unitsRow);
    _column->addLayout(modeRow);
    _column->setAlignment(Qt::AlignTop);
    _column->setContentsMargins(10, 0, 10, 0);
    setLayout(_column);
    _notices = std::make_unique<WindowNotices>(*this, *_column, NO_ANSWER);

    connectController();
    _controller->moveToThread(&_hardware);
    _hardware.start();
    _sinceReadings.start();
    request([](ThermalController& controller) { controller.start(); });
    _signsOfLife = new QTimer(this);
    _signsOfLife->setInterval(TEMP_UPD_PERIOS_MS);
    connect(_signsOfLife, &QTimer::timeout, this, &Quorvent_GUI::checkSignsOfLife);
    _signsOfLife->start();

    _modeSwitch->setOnChange([this](const QString& mode) { onModeChange(mode); });
    connect(_failsafeCB, &QCheckBox::toggled, this, [this](bool on) {
        request([on](ThermalController& controller) { controller.setFailsafe(on); });
    });
    for (const int fanIdx : {AWCCThermal::GPUFanIdx, AWCCThermal::CPUFanIdx}) {
        panelOf(fanIdx)->speedSliderChanged([this] {
            const int gpu = _thermalGPU->getSpeedSlider();
            const int cpu = _thermalCPU->getSpeedSlider();
            request([gpu, cpu](ThermalController& controller) {
                controller.setSliderBoosts(gpu, cpu);
            });
        });
        connect(panelOf(fanIdx), &ThermalUnitWidget::curveEditRequested, this,
                [this, fanIdx] { openCurveEditor(fanIdx); });
    }
}

Quorvent_GUI::~Quorvent_GUI() {
    if (stopHardware())
        return;
    // Neither the thread nor what it uses may be destroyed while it runs.
    std::cerr << "The hardware does not answer: Quorvent ends without waiting for it" << std::endl;
    std::fflush(stdout);
    std::_Exit(1);
}

bool Quorvent_GUI::stopHardware() {
    if (_hardware.isFinished())
        return !_controller->requestsHanging();
    if (!request([](ThermalController& controller) { controller.stop(); }))
        return false;
    _hardware.quit();
    const QDeadlineTimer patience(ANSWER_WAIT.count());
    if (!_hardware.wait(patience))
        return false;
    // A request that hangs may yet come back.
    while (_controller->requestsHanging() && !patience.hasExpired())
        QThread::msleep(10);
    return !_controller->requestsHanging();
}

void Quorvent_GUI::checkSignsOfLife() {
    if (_sinceReadings.elapsed() > 3 * TEMP_UPD_PERIOS_MS && !_released)
        showAnswering(false);
}

void Quorvent_GUI::showAnswering(bool answering) {
    if (answering == _hardwareAnswers)
        return;
    _hardwareAnswers = answering;
    _notices->showAnswering(answering);
    tray->setToolTip(_notices->toolTip(APP_NAME));
}

void Quorvent_GUI::showStatus(const QString& status) {
    _notices->showStatus(status);
    tray->setToolTip(_notices->toolTip(APP_NAME));
}

void Quorvent_GUI::connectController() {
    ThermalController* controller = _controller.get();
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
            [this](int fanIdx, const FanSetup& setup) { _setups.at(fanIdx) = setup; });
    connect(controller, &ThermalController::nowOnCurve, this,
            [this](int fanIdx, std::optional<int> temperature, std::optional<int> boost) {
                _onCurve.at(fanIdx) = {temperature, boost};
                if (FanCurveEditor* editor = _editors.at(fanIdx))
                    editor->setCurrent(temperature, boost);
            });
    connect(controller, &ThermalController::modeRefused, this, &Quorvent_GUI::quitOnRefusedMode);
    connect(controller, &ThermalController::hardwareAnswering, this, &Quorvent_GUI::showAnswering);
    connect(controller, &ThermalController::statusShown, this, &Quorvent_GUI::showStatus);
    connect(controller, &ThermalController::notification, this, &Quorvent_GUI::notify);
    connect(controller, &ThermalController::failsafeTripped, this, [this](const QString& reason) {
        markInHistory(History::EventKind::Failsafe, "Fail-safe: " + reason);
    });
    connect(controller, &ThermalController::startInLastModeShown, this,
            [this](bool on) { _startInLastMode->setChecked(on); });
}

bool Quorvent_GUI::request(std::function<void(ThermalController&)> work) {
    // Shared with the request, which may outlive the wait.
    const auto taken = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        _controller.get(),
        [controller = _controller.get(), work = std::move(work), taken] {
            work(*controller);
            taken->release();
        },
        Qt::QueuedConnection);
    const bool answered = taken->tryAcquire(1, static_cast<int>(ANSWER_WAIT.count()));
    // What the controller told while it worked is shown before the caller goes on.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!answered)
        showAnswering(false);
    return answered;
}

ThermalUnitWidget* Quorvent_GUI::panelOf(int fanIdx) const {
    return fanIdx == AWCCThermal::GPUFanIdx ? _thermalGPU : _thermalCPU;
}

void Quorvent_GUI::showReadings(const ThermalController::Readings& readings) {
    _sinceReadings.restart();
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
    // The tray redraws only when what it shows has changed.
    if (trayPicture->setTemps(readings.gpuTemp, readings.cpuTemp))
        tray->setIcon(trayIcon);
    emit cycleShown();
}

void Quorvent_GUI::showMode(const QString& mode) {
    // Empty: a mode of the firmware's own, which a window that only watches shows as none.
    markInHistory(History::EventKind::ModeChange,
                  "Mode: " + (mode.isEmpty() ? QString("the firmware's own")
                                             : ThermalController::shownName(mode)));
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
    panel->setSpeedSlider(boost);
    panel->blockSignals(false);
}

void Quorvent_GUI::onModeChange(const QString& mode) {
    if (_showingMode)
        return;
    request([mode](ThermalController& controller) { controller.choose(mode); });
}

void Quorvent_GUI::watchOnly(const QString& why) {
    _watchOnly = true;
    for (const QString& mode : {ThermalMode::Balanced, ThermalMode::G_Mode, ThermalMode::Custom})
        _modeSwitch->disableOption(mode, CANNOT_CHANGE);
    _startInLastMode->setEnabled(false);
    for (ThermalUnitWidget* panel : {_thermalGPU, _thermalCPU})
        panel->setSpeedDisabled(true);
    const QSignalBlocker quiet(_failsafeCB);
    _failsafeCB->setChecked(false);
    _failsafeCB->setEnabled(false);
    _failsafeCB->setToolTip("The fail-safe cannot act: this user may not change the thermal mode");

    _notices->showWatchOnly(WATCH_ONLY + "\n" + why);
}

void Quorvent_GUI::showSettingsTrouble(const QString& text) {
    _notices->showSettingsTrouble(text);
}

void Quorvent_GUI::openCurveEditor(int fanIdx) {
    if (FanCurveEditor* open = _editors.at(fanIdx)) {
        open->raise();
        return;
    }
    auto* editor = new FanCurveEditor(fanIdx == AWCCThermal::GPUFanIdx ? "GPU" : "CPU",
                                      _setups.at(fanIdx), this);
    // Told only when it moves: an editor opens with where the fan was last told to be.
    editor->setCurrent(_onCurve.at(fanIdx).first, _onCurve.at(fanIdx).second);
    connect(editor, &QDialog::accepted, this, [this, fanIdx, editor] {
        const FanSetup setup = editor->setup();
        request([fanIdx, setup](ThermalController& controller) {
            controller.setFanSetup(fanIdx, setup);
        });
    });
    connect(editor, &QDialog::finished, editor, &QObject::deleteLater);
    _editors.at(fanIdx) = editor;
    editor->open();
}

void Quorvent_GUI::buildTray() {
    _trayMenu = std::make_unique<QMenu>();
    _trayMenu->addAction("Show", this, &QWidget::showNormal);
    _trayMenu->addAction("History", this, &Quorvent_GUI::showHistory);
    _startAtLogin = _trayMenu->addAction("Start at login", this, &Quorvent_GUI::setStartAtLogin);
    _startAtLogin->setCheckable(true);
    // Asked only when the menu opens: on Windows it is a call to the Task Scheduler.
    connect(_trayMenu.get(), &QMenu::aboutToShow, this,
            [this] { _startAtLogin->setChecked(_loginStart.isOn()); });
    _startInLastMode = _trayMenu->addAction("Start in the last mode", this, [this](bool on) {
        request([on](ThermalController& controller) { controller.setStartInLastMode(on); });
    });
    _startInLastMode->setCheckable(true);
    _trayMenu->addSeparator();
    _trayMenu->addAction("Exit", this, &QWidget::close);
    tray = new QSystemTrayIcon(trayIcon, this);
    tray->setContextMenu(_trayMenu.get());
    tray->show();
    connect(tray, &QSystemTrayIcon::activated, this, &Quorvent_GUI::onTrayIconActivated);
}

void Quorvent_GUI::buildWindowMenu() {
    _windowMenu = std::make_unique<QMenu>();
    _windowMenu->setObjectName("windowMenu");
    _windowMenu->addAction("History", this, &Quorvent_GUI::showHistory);
    _windowMenu->addAction("About", this, [] {
        alert("About", APP_NAME + " v" + APP_VERSION, APP_DESCRIPTION + "\n" + APP_URL);
    });
}

void Quorvent_GUI::showHistory() {
    if (!_historyWindow) {
        // Its own window, which goes with this one.
        _historyWindow = new HistoryWindow(_history, this);
    }
    _historyWindow->showNormal();
    _historyWindow->raise();
    _historyWindow->activateWindow();
}

void Quorvent_GUI::markInHistory(History::EventKind kind, const QString& text) {
    _history.mark(_clock(), kind, text);
    if (_historyWindow)
        _historyWindow->historyChanged();
}

void Quorvent_GUI::setStartAtLogin(bool on) {
    QString why;
    if (_loginStart.setOn(on, &why))
        return;
    _startAtLogin->setChecked(!on);
    alert("Start at login",
          on ? "Quorvent could not be set to start at login."
             : "Quorvent could not be kept from starting at login.",
          why, QMessageBox::Warning);
}

void Quorvent_GUI::notify(const QString& title, const QString& text) {
    tray->showMessage(title, text, QSystemTrayIcon::Warning);
    emit notified(title, text);
}

void Quorvent_GUI::onTrayIconActivated(QSystemTrayIcon::ActivationReason trigger) {
    if (trigger == QSystemTrayIcon::DoubleClick)
        showFromTray();
}

void Quorvent_GUI::showFromTray() {
    showNormal();
    raise();
    activateWindow();
}

void Quorvent_GUI::updateOutput() {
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

void Quorvent_GUI::releaseHardware(Farewell farewell) {
    if (_released)
        return;
    _released = true;
    struct Outcome {
        ThermalController::Release release = ThermalController::Release::AlreadyReleased;
        QString why;
        QString farewell;
    };
    const auto outcome = std::make_shared<Outcome>();
    const bool answered = request([outcome](ThermalController& controller) {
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
    if (farewell == Farewell::Unattended)
        return;
    if (outcome->release == ThermalController::Release::Refused)
        quitOnRefusedMode(ThermalMode::Balanced, outcome->why);
    if (outcome->release == ThermalController::Release::BackToBalanced)
        alert("Mode changed", "Thermal mode has been reset to Balanced");
}

void Quorvent_GUI::closeEvent(QCloseEvent* event) {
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
        event->ignore();
        hide();
        return;
    }
    QWidget::changeEvent(event);
}

void Quorvent_GUI::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        _windowMenu->popup(event->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
