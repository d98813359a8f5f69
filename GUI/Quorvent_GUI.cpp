#include "Quorvent_GUI.h"

#include "Dialogs.h"
#include "ResourcePath.h"
#include "ThermalModeNames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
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

} // namespace

Quorvent_GUI::Quorvent_GUI(AWCCThermal& awcc)
    : trayIcon({{GPU_COLOR_LIMITS, CPU_COLOR_LIMITS}}), _awcc(awcc) {
    setFixedSize(600, 0);
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(resourcePath(GUI_ICON)));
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

    _modeSwitch->setChecked(ThermalMode::Balanced);
    onModeChange(ThermalMode::Balanced);
    _modeSwitch->setOnChange([this](const QString& val) { onModeChange(val); });

    _periodicTask =
        std::make_unique<QPeriodic>(this, TEMP_UPD_PERIOS_MS, [this] { updateOutput(); });
    updateOutput();
    _periodicTask->start();

    _thermalGPU->speedSliderChanged([this] { updateFanSpeed(); });
    _thermalCPU->speedSliderChanged([this] { updateFanSpeed(); });
}

void Quorvent_GUI::buildTray() {
    _trayMenu = std::make_unique<QMenu>();
    _trayMenu->addAction("Show", this, &QWidget::showNormal);
    _trayMenu->addAction("Exit", this, &QWidget::close);
    tray = new QSystemTrayIcon(QIcon(trayIcon), this);
    tray->setContextMenu(_trayMenu.get());
    tray->show();
    connect(tray, &QSystemTrayIcon::activated, this, &Quorvent_GUI::onTrayIconActivated);
}

void Quorvent_GUI::onTrayIconActivated(QSystemTrayIcon::ActivationReason trigger) {
    if (trigger != QSystemTrayIcon::DoubleClick)
        return;
    showNormal();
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

void Quorvent_GUI::setFanSpeed(const QString& fan, int speed) {
    const int fanIdx = fan == "GPU" ? AWCCThermal::GPUFanIdx : AWCCThermal::CPUFanIdx;
    const bool ok =
        guarded<bool>([this, fanIdx, speed] { return _awcc.setFanSpeed(fanIdx, speed); }, false);
    log(QString("Set %1 fan speed to %2: %3").arg(fan).arg(speed).arg(outcome(ok)));
}

void Quorvent_GUI::updateFanSpeed() {
    if (_modeSwitch->getChecked() != ThermalMode::Custom)
        return;
    setFanSpeed("GPU", _thermalGPU->getSpeedSlider());
    setFanSpeed("CPU", _thermalCPU->getSpeedSlider());
}

bool Quorvent_GUI::applyMode(const QString& val) {
    const auto mode = thermalModeFromName(val.toStdString());
    return mode && guarded<bool>([this, mode] { return _awcc.setMode(*mode); }, false);
}

void Quorvent_GUI::onModeChange(const QString& val) {
    const bool custom = val == ThermalMode::Custom;
    _thermalGPU->setSpeedDisabled(!custom);
    _thermalCPU->setSpeedDisabled(!custom);

    const bool ok = applyMode(val);
    log(QString("Set mode %1: %2").arg(val, outcome(ok)));
    if (!ok)
        errorExit("Failed to set mode " + val, "Program is terminated");

    for (ThermalUnitWidget* panel : {_thermalGPU, _thermalCPU}) {
        panel->blockSignals(true);
        panel->setSpeedSlider();
        panel->blockSignals(false);
    }
    updateFanSpeed();
}

void Quorvent_GUI::updateOutput() {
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

    const bool tooHot =
        !gpuTemp || *gpuTemp >= FAILSAFE_GPU_TEMP || !cpuTemp || *cpuTemp >= FAILSAFE_CPU_TEMP;
    if (_failsafeOn && _modeSwitch->getChecked() != ThermalMode::G_Mode && tooHot) {
        _modeSwitch->setChecked(ThermalMode::G_Mode);
        log("Fail-safe tripped!");
    }

    trayIcon.update(gpuTemp, cpuTemp);
    tray->setIcon(QIcon(trayIcon));
}

void Quorvent_GUI::closeEvent(QCloseEvent* event) {
    _periodicTask->stop();
    const std::optional<QString> mode = _modeSwitch->getChecked();
    _modeSwitch->setChecked(ThermalMode::Balanced);
    if (mode != ThermalMode::Balanced)
        alert("Mode changed", "Thermal mode has been reset to Balanced");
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
