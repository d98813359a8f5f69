#pragma once

#include "AWCCThermal.h"
#include "QGageTrayIcon.h"
#include "QPeriodic.h"
#include "QRadioButtonSet.h"
#include "ThermalUnitWidget.h"

#include <QCheckBox>
#include <QMenu>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

// The application's window and its thermal policy: it reads the hardware every second into the
// GPU and CPU panels and the tray icon, applies the chosen mode and, in Custom, the fans' boosts,
// switches to G mode when a temperature reaches its limit or cannot be read, and returns the
// hardware to Balanced when it closes.
class Quorvent_GUI : public QWidget {
    Q_OBJECT

public:
    static constexpr int TEMP_UPD_PERIOS_MS = 1000;
    static constexpr int FAILSAFE_CPU_TEMP = 95;
    static constexpr int FAILSAFE_GPU_TEMP = 85;
    static inline const QString APP_NAME = "Quorvent for Dell G15 5515";
    static inline const QString APP_VERSION = "1.1.0";
    static inline const QString APP_DESCRIPTION =
        "Temperatures, fan speeds and thermal modes of the Dell G15 5515, with a fail-safe.";
    static inline const QString APP_URL = "https://quorvent.example/";
    static constexpr std::pair<int, int> GPU_COLOR_LIMITS{72, 85};
    static constexpr std::pair<int, int> CPU_COLOR_LIMITS{85, 95};

    // The modes by name, as the mode switch holds them.
    struct ThermalMode {
        static inline const QString Balanced = "Balanced";
        static inline const QString G_Mode = "G_Mode";
        static inline const QString Custom = "Custom";
    };

    explicit Quorvent_GUI(AWCCThermal& awcc);

    QGageTrayIcon trayIcon;
    QSystemTrayIcon* tray;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildTray();
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason trigger);
    void onFailsafeCB();
    void setFanSpeed(const QString& fan, int speed);
    void updateFanSpeed();
    void onModeChange(const QString& val);
    void updateOutput();

    bool applyMode(const QString& val);
    // Runs a hardware request; a failure inside the WMI layer counts as `onFailure`, so that it
    // never leaves an event handler.
    template <typename Result>
    Result guarded(const std::function<Result()>& request, Result onFailure);

    AWCCThermal& _awcc;
    std::unique_ptr<QMenu> _trayMenu;
    ThermalUnitWidget* _thermalGPU;
    ThermalUnitWidget* _thermalCPU;
    QRadioButtonSet* _modeSwitch;
    QCheckBox* _failsafeCB;
    bool _failsafeOn = true;
    std::unique_ptr<QPeriodic> _periodicTask;
};
