#include "Quorvent_GUI.h"

#include "AppIcon.h"
#include "Dialogs.h"
#include "FanSettings.h"
#include "ThermalModeNames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <iostream>

namespace {

void log(const QString& line) {
    std::cout << line.toStdString() << std::endl;
}

QString outcome(bool ok) {
    return ok ? "ok" : "fail";
}

const QString WATCH_ONLY =
    "Watch only: this user may not change the cooling, so the modes, the fan boosts and the "
    "fail-safe are off. The fail-safe cannot act: nothing switches the fans to G mode if the "
    "laptop runs too hot.";
const QString CANNOT_CHANGE = "Watch only: this user may not change the thermal mode";

} // namespace

std::chrono::milliseconds Quorvent_GUI::wallClock() {
    // The monotonic clock stands still while a Linux machine sleeps; the wall clock goes on.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
}

Quorvent_GUI::Quorvent_GUI(AWCCThermal& awcc, Clock clock, QSettings* settings)
    : trayPicture(new QGageTrayIconEngine({{GPU_COLOR_LIMITS, CPU_COLOR_LIMITS}})),
      trayIcon(trayPicture), _awcc(awcc), _clock(std::move(clock)), _settings(settings) {
    setFixedSize(600, 0);
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(appIcon());
    buildTray();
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
    disableModesNotOffered();

    _failsafeCB = new QCheckBox("Fail-safe");
    _failsafeCB->setToolTip(QString::fromUtf8("Switch to G-mode (fans on max) when GPU temp "
                                              "reaches %1°C or CPU reaches %2°C")
                                .arg(FAILSAFE_GPU_TEMP)
                                .arg(FAILSAFE_CPU_TEMP));
    _failsafeOn = true;
    connect(_failsafeCB, &QCheckBox::toggled, this, &Quorvent_GUI::onFailsafeCB);
    _failsafeCB->setChecked(true);

    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(_modeSwitch, 0, Qt::AlignLeft);
    modeRow->addWidget(_failsafeCB, 0, Qt::AlignRight);
    auto* column = new QVBoxLayout;
    column->addLayout(unitsRow);
    column->addLayout(modeRow);
    column->setAlignment(Qt::AlignTop);
    column->setContentsMargins(10, 0, 10, 0);
    setLayout(column);

    loadFanSetups();
    const auto denied =
        guarded<std::optional<std::string>>([this] { return _awcc.controlDenied(); }, std::nullopt);
    if (denied) {
        watchOnly(QString::fromStdString(*denied), column);
    } else {
        _modeSwitch->setChecked(ThermalMode::Balanced);
        onModeChange(ThermalMode::Balanced);
    }
    _modeSwitch->setOnChange([this](const QString& val) { onModeChange(val); });

    _periodicTask =
        std::make_unique<QPeriodic>(this, TEMP_UPD_PERIOS_MS, [this] { updateOutput(); });
    updateOutput();
    _periodicTask->start();

    for (const int fanIdx : {AWCCThermal::GPUFanIdx, AWCCThermal::CPUFanIdx}) {
        panelOf(fanIdx)->speedSliderChanged([this] { onSliderMoved(); });
        connect(panelOf(fanIdx), &ThermalUnitWidget::curveEditRequested, this,
                [this, fanIdx] { openCurveEditor(fanIdx); });
    }
}

void Quorvent_GUI::disableModesNotOffered() {
    const QList<std::pair<QString, QString>> profiles = {
        {ThermalMode::Balanced, "balanced profile"},
        {ThermalMode::G_Mode, "performance profile (G mode)"},
        {ThermalMode::Custom, "custom profile"}};
    for (const auto& [mode, profile] : profiles) {
        const auto hardwareMode = thermalModeFromName(mode.toStdString());
        if (!guarded<bool>([this, &hardwareMode] { return _awcc.offersMode(*hardwareMode); }, true))
            _modeSwitch->disableOption(mode, "This laptop's driver offers no " + profile);
    }
}

void Quorvent_GUI::watchOnly(const QString& why, QBoxLayout* column) {
    _watchOnly = true;
    log("Watch only: " + why);
    for (const QString& mode : {ThermalMode::Balanced, ThermalMode::G_Mode, ThermalMode::Custom})
        _modeSwitch->disableOption(mode, CANNOT_CHANGE);
    for (ThermalUnitWidget* panel : {_thermalGPU, _thermalCPU})
        panel->setSpeedDisabled(true);
    _failsafeCB->setChecked(false);
    _failsafeCB->setEnabled(false);
    _failsafeCB->setToolTip("The fail-safe cannot act: this user may not change the thermal mode");

    auto* notice = new QLabel(WATCH_ONLY + "\n" + why);
    notice->setObjectName("watchOnlyNotice");
    notice->setWordWrap(true);
    // The command it names is there to be copied.
    notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(notice);
    QMargins margins = column->contentsMargins();
    margins.setBottom(margins.left());
    column->setContentsMargins(margins);
    // A top-level window does not grow for wrapped lines by itself.
    notice->setMinimumHeight(notice->heightForWidth(width() - margins.left() - margins.right()));
    showFirmwareMode();
}

void Quorvent_GUI::showFirmwareMode() {
    const std::optional<int> code = firmwareModeCode();
    const std::string_view name =
        code ? thermalModeName(static_cast<AWCCThermal::Mode>(*code)) : std::string_view();
    if (name.empty()) {
        _modeSwitch->clearChecked();
        return;
    }
    _checkingFromCode = true;
    _modeSwitch->setChecked(QString::fromUtf8(name));
    _checkingFromCode = false;
}

void Quorvent_GUI::buildTray() {
    _trayMenu = std::make_unique<QMenu>();
    _trayMenu->addAction("Show", this, &QWidget::showNormal);
    _trayMenu->addAction("Exit", this, &QWidget::close);
    tray = new QSystemTrayIcon(trayIcon, this);
    tray->setContextMenu(_trayMenu.get());
    tray->show();
    connect(tray, &QSystemTrayIcon::activated, this, &Quorvent_GUI::onTrayIconActivated);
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

void Quorvent_GUI::onFailsafeCB() {
    _failsafeOn = _failsafeCB->isChecked();
}

template <typename Result>
Result Quorvent_GUI::guarded(const std::function<Result()>& request, Result onFailure) {
    try {
        return request();
    } catch (...) {
        return onFailure;
    }
}

void Quorvent_GUI::loadFanSetups() {
    if (!_settings)
        return;
    QStringList rejections;
    FanSettings kept(*_settings);
    _boosts = CustomBoosts({kept.load("CPU", rejections), kept.load("GPU", rejections)});
    for (const QString& rejection : rejections)
        log(rejection);
}

ThermalUnitWidget* Quorvent_GUI::panelOf(int fanIdx) const {
    return fanIdx == AWCCThermal::GPUFanIdx ? _thermalGPU : _thermalCPU;
}

QString Quorvent_GUI::unitOf(int fanIdx) {
    return fanIdx == AWCCThermal::GPUFanIdx ? "GPU" : "CPU";
}

void Quorvent_GUI::openCurveEditor(int fanIdx) {
    if (FanCurveEditor* open = _editors.at(fanIdx)) {
        open->raise();
        return;
    }
    auto* editor = new FanCurveEditor(unitOf(fanIdx), _boosts.setup(fanIdx), this);
    connect(editor, &QDialog::accepted, this,
            [this, fanIdx, editor] { applySetup(fanIdx, editor->setup()); });
    connect(editor, &QDialog::finished, editor, &QObject::deleteLater);
    _editors.at(fanIdx) = editor;
    showNowInEditors();
    editor->open();
}

void Quorvent_GUI::applySetup(int fanIdx, const FanSetup& setup) {
    _boosts.setSetup(fanIdx, setup);
    if (_settings)
        FanSettings(*_settings).save(unitOf(fanIdx), setup);
    const bool custom = _modeSwitch->getChecked() == ThermalMode::Custom;
    if (custom && _modeInForce == ThermalMode::Custom)
        _boosts.follow(_lastCpuTemp, _lastGpuTemp);
    showBoost(fanIdx, custom);
    updateFanSpeed();
}

void Quorvent_GUI::showNowInEditors() {
    const Reading hotter =
        _lastCpuTemp && _lastGpuTemp ? std::max(_lastCpuTemp, _lastGpuTemp) : std::nullopt;
    const bool custom = _modeInForce == ThermalMode::Custom;
    for (const int fanIdx : {AWCCThermal::GPUFanIdx, AWCCThermal::CPUFanIdx}) {
        FanCurveEditor* editor = _editors.at(fanIdx);
        if (!editor)
            continue;
        const Reading own = fanIdx == AWCCThermal::GPUFanIdx ? _lastGpuTemp : _lastCpuTemp;
        const Reading followed = _boosts.setup(fanIdx).followsHotter ? hotter : own;
        const auto shown = [](std::int64_t temperature) {
            return static_cast<int>(std::clamp<std::int64_t>(temperature, 0, INT16_MAX));
        };
        editor->setCurrent(followed ? std::optional(shown(*followed)) : std::nullopt,
                           custom ? _sentBoosts.at(fanIdx) : std::nullopt);
    }
}

bool Quorvent_GUI::setFanSpeed(ThermalUnitWidget* panel, const QString& fan, int speed) {
    const int fanIdx = panel == _thermalGPU ? AWCCThermal::GPUFanIdx : AWCCThermal::CPUFanIdx;
    QString refusal;
    try {
        if (!_awcc.setFanSpeed(fanIdx, speed))
            refusal = "The hardware refused this boost.";
    } catch (const std::exception& failure) {
        refusal = QString::fromStdString(failure.what());
    } catch (...) {
        refusal = "The hardware failed to take this boost.";
    }
    log(QString("Set %1 fan speed to %2: %3").arg(fan).arg(speed).arg(outcome(refusal.isEmpty())));
    panel->setSpeedRefusal(refusal);
    _sentBoosts.at(fanIdx) = refusal.isEmpty() ? std::optional(speed) : std::nullopt;
    return refusal.isEmpty();
}

void Quorvent_GUI::onSliderMoved() {
    for (const int fanIdx : {AWCCThermal::GPUFanIdx, AWCCThermal::CPUFanIdx}) {
        if (_boosts.followsCurve(fanIdx))
            continue;
        _boosts.setSliderBoost(fanIdx, panelOf(fanIdx)->getSpeedSlider());
        if (_settings)
            FanSettings(*_settings).save(unitOf(fanIdx), _boosts.setup(fanIdx));
    }
    updateFanSpeed();
}

void Quorvent_GUI::showBoost(int fanIdx, bool custom) {
    ThermalUnitWidget* panel = panelOf(fanIdx);
    const bool curve = _boosts.followsCurve(fanIdx);
    panel->setSpeedDisabled(!custom || curve);
    panel->setCurveEditable(custom);
    panel->blockSignals(true);
    panel->setSpeedSlider(_boosts.boost(fanIdx).value_or(_boosts.setup(fanIdx).boost));
    panel->blockSignals(false);
}

void Quorvent_GUI::followCurves(const Reading& gpuTemp, const Reading& cpuTemp) {
    _lastCpuTemp = cpuTemp;
    _lastGpuTemp = gpuTemp;
    const bool custom = _modeSwitch->getChecked() == ThermalMode::Custom;
    if (!custom || _modeInForce != ThermalMode::Custom)
        return;
    _boosts.follow(cpuTemp, gpuTemp);
    for (const int fanIdx : {AWCCThermal::GPUFanIdx, AWCCThermal::CPUFanIdx}) {
        const std::optional<int> boost = _boosts.boost(fanIdx);
        if (!_boosts.followsCurve(fanIdx) || !boost)
            continue;
        showBoost(fanIdx, custom);
        if (boost != _sentBoosts.at(fanIdx))
            setFanSpeed(panelOf(fanIdx), unitOf(fanIdx), *boost);
    }
}

void Quorvent_GUI::updateFanSpeed() {
    if (_watchOnly)
        return;
    // After a sleep the firmware may have left Custom: the next cycle puts Custom into force again
    // and then sends the boosts.
    if (_modeSwitch->getChecked() != ThermalMode::Custom || sleptSinceLastCycle())
        return;
    bool allTaken = true;
    for (const int fanIdx : {AWCCThermal::GPUFanIdx, AWCCThermal::CPUFanIdx}) {
        // A curve without a temperature yet waits for the next reading.
        if (const std::optional<int> boost = _boosts.boost(fanIdx))
            allTaken &= setFanSpeed(panelOf(fanIdx), unitOf(fanIdx), *boost);
    }
    _boostRefused = !allTaken;
}

bool Quorvent_GUI::applyMode(const QString& val) {
    _modeFailures.remove(val);
    const auto mode = thermalModeFromName(val.toStdString());
    if (!mode)
        return false;
    try {
        return _awcc.setMode(*mode);
    } catch (const std::exception& failure) {
        _modeFailures.insert(val, QString::fromStdString(failure.what()));
    } catch (...) {
    }
    return false;
}

void Quorvent_GUI::onModeChange(const QString& val) {
    // A mode checked by the code itself is put into force, and its refusal handled, by that code.
    if (_checkingFromCode)
        return;
    if (!enterMode(val)) {
        fallBackFrom(val);
        quitOnRefusedMode(val);
    }
}

bool Quorvent_GUI::applyAndLog(const QString& val) {
    const bool ok = applyMode(val);
    log(QString("Set mode %1: %2").arg(val, outcome(ok)));
    _modeInForce = ok ? std::optional(val) : std::nullopt;
    return ok;
}

bool Quorvent_GUI::enterMode(const QString& val) {
    const bool custom = val == ThermalMode::Custom;
    for (ThermalUnitWidget* panel : {_thermalGPU, _thermalCPU}) {
        panel->setSpeedDisabled(!custom);
        if (!custom)
            panel->setSpeedRefusal({});
    }
    _boostRefused = false;
    if (!applyAndLog(val))
        return false;

    _sentBoosts = {};
    _boosts.restart();
    if (custom)
        _boosts.follow(_lastCpuTemp, _lastGpuTemp);
    for (const int fanIdx : {AWCCThermal::GPUFanIdx, AWCCThermal::CPUFanIdx})
        showBoost(fanIdx, custom);
    updateFanSpeed();
    return true;
}

bool Quorvent_GUI::checkMode(const QString& val) {
    _checkingFromCode = true;
    _modeSwitch->setChecked(val);
    _checkingFromCode = false;
    return _modeInForce == val || enterMode(val);
}

bool Quorvent_GUI::fallBackFrom(const QString& refused) {
    if (refused != ThermalMode::Balanced && checkMode(ThermalMode::Balanced))
        return true;
    return refused != ThermalMode::G_Mode && checkMode(ThermalMode::G_Mode);
}

void Quorvent_GUI::quitOnRefusedMode(const QString& refused) {
    // Nothing more reaches the hardware while the box waits for the user.
    _released = true;
    if (_periodicTask)
        _periodicTask->stop();
    const QString why = _modeFailures.value(refused);
    errorExit("Failed to set mode " + refused,
              why.isEmpty() ? "Program is terminated" : "Program is terminated\n\n" + why);
}

void Quorvent_GUI::reapplySettings() {
    if (_released || _watchOnly)
        return;
    if (applyAndLog(_modeSwitch->getChecked().value_or(ThermalMode::Balanced)))
        updateFanSpeed();
}

bool Quorvent_GUI::sleptSinceLastCycle() const {
    return _lastCycle && _clock() - *_lastCycle > RESUME_GAP;
}

void Quorvent_GUI::noticeSleep() {
    if (sleptSinceLastCycle())
        _modeInForce.reset();
    _lastCycle = _clock();
}

std::optional<int> Quorvent_GUI::firmwareModeCode() {
    const Reading code = guarded<Reading>([this] { return _awcc.getModeCode(); }, std::nullopt);
    return code ? std::optional(static_cast<int>(*code)) : std::nullopt;
}

void Quorvent_GUI::followFirmwareMode() {
    const auto inForce =
        _modeInForce ? thermalModeFromName(_modeInForce->toStdString()) : std::nullopt;
    if (!inForce || !_firmwareModeReadable)
        return;
    const std::optional<int> firmware = firmwareModeCode();
    if (!firmware || *firmware == static_cast<int>(*inForce))
        return;
    const std::string_view named = thermalModeName(static_cast<AWCCThermal::Mode>(*firmware));
    log("Mode changed outside Quorvent: " +
        (named.empty() ? QString::number(*firmware) : QString::fromUtf8(named)));
    reapplySettings();
    // A firmware that names another mode right after taking this one is not read right: its word
    // is no longer taken, or the mode would be sent again every second.
    if (_modeInForce && firmwareModeCode() != static_cast<int>(*inForce))
        _firmwareModeReadable = false;
}

void Quorvent_GUI::keepModeInForce() {
    noticeSleep();
    if (_modeInForce != _modeSwitch->getChecked())
        reapplySettings();
    else if (_boostRefused)
        updateFanSpeed();
    followFirmwareMode();
}

void Quorvent_GUI::updateOutput() {
    if (_watchOnly)
        showFirmwareMode();
    else
        keepModeInForce();

    const auto read = [this](Reading (AWCCThermal::*request)(int), int fanIdx) {
        return guarded<Reading>([this, request, fanIdx] { return (_awcc.*request)(fanIdx); },
                                std::nullopt);
    };
    const Reading gpuTemp = read(&AWCCThermal::getFanRelatedTemp, AWCCThermal::GPUFanIdx);
    const Reading gpuRpm = read(&AWCCThermal::getFanRPM, AWCCThermal::GPUFanIdx);
    const Reading cpuTemp = read(&AWCCThermal::getFanRelatedTemp, AWCCThermal::CPUFanIdx);
    const Reading cpuRpm = read(&AWCCThermal::getFanRPM, AWCCThermal::CPUFanIdx);

    if (gpuTemp)
        _thermalGPU->setTemp(*gpuTemp);
    if (gpuRpm)
        _thermalGPU->setFanRPM(*gpuRpm);
    if (cpuTemp)
        _thermalCPU->setTemp(*cpuTemp);
    if (cpuRpm)
        _thermalCPU->setFanRPM(*cpuRpm);

    applyFailsafe(gpuTemp, cpuTemp);
    followCurves(gpuTemp, cpuTemp);
    showNowInEditors();

    // The tray redraws only when what it shows has changed.
    if (trayPicture->setTemps(gpuTemp, cpuTemp))
        tray->setIcon(trayIcon);
}

void Quorvent_GUI::applyFailsafe(const Reading& gpuTemp, const Reading& cpuTemp) {
    const bool tooHot =
        !gpuTemp || *gpuTemp >= FAILSAFE_GPU_TEMP || !cpuTemp || *cpuTemp >= FAILSAFE_CPU_TEMP;
    if (!_failsafeOn || _watchOnly || _modeSwitch->getChecked() == ThermalMode::G_Mode || !tooHot) {
        _refusedFailsafeAttempts = 0;
        return;
    }
    const bool inForce = checkMode(ThermalMode::G_Mode);
    log("Fail-safe tripped!");
    if (inForce)
        return;
    // Balanced at least hands the fans to the firmware until G mode is asked for again.
    if (!fallBackFrom(ThermalMode::G_Mode) || ++_refusedFailsafeAttempts >= FAILSAFE_ATTEMPTS)
        quitOnRefusedMode(ThermalMode::G_Mode);
}

void Quorvent_GUI::releaseHardware(Farewell farewell) {
    if (_released)
        return;
    _released = true;
    _periodicTask->stop();
    if (_watchOnly) {
        log("Watch only: the cooling is left as it was");
        return;
    }
    const std::optional<QString> mode = _modeSwitch->getChecked();
    if (!checkMode(ThermalMode::Balanced)) {
        fallBackFrom(ThermalMode::Balanced);
        if (farewell == Farewell::Interactive)
            quitOnRefusedMode(ThermalMode::Balanced);
        return;
    }
    if (farewell == Farewell::Interactive && mode != ThermalMode::Balanced)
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
        alert("About", APP_NAME + " v" + APP_VERSION, APP_DESCRIPTION + "\n" + APP_URL);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
