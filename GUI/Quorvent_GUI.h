#pragma once

#include "AWCCThermal.h"
#include "CustomBoosts.h"
#include "FanCurveEditor.h"
#include "QGageTrayIconEngine.h"
#include "QPeriodic.h"
#include "QRadioButtonSet.h"
#include "ThermalUnitWidget.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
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

    // A reading cycle that comes this long after the one before follows a sleep, or a stall
    // as long: the firmware may have dropped the mode and the boosts meanwhile.
    static constexpr std::chrono::milliseconds RESUME_GAP{5000};
    // How many reading cycles in a row the fail-safe asks for a G mode that the hardware
    // refuses before it gives up.
    static constexpr int FAILSAFE_ATTEMPTS = 3;

    // Whether a person is there to read a box when the program lets go of the hardware.
    enum class Farewell { Interactive, Unattended };

    // Where the reading cycle takes its time from: a clock that goes on while the machine sleeps.
    using Clock = std::function<std::chrono::milliseconds()>;
    static std::chrono::milliseconds wallClock();

    // Each fan's setup in Custom is kept in `settings` between runs; without, it is not kept.
    explicit Quorvent_GUI(AWCCThermal& awcc, Clock clock = wallClock,
                          QSettings* settings = nullptr);

    // The reading cycle: the timer runs it every TEMP_UPD_PERIOS_MS.
    void updateOutput();
    // Stops the reading cycle and returns the hardware to the firmware's control (Balanced), or
    // else to G mode, logging what it sends. Only the first call acts. Interactively, a refusal
    // is fatal and a reset from another mode is announced in a box; unattended, no box is shown.
    void releaseHardware(Farewell farewell);
    // After the machine has slept: applies the chosen mode again and, in Custom, both boosts.
    void reapplySettings();
    // Brings the window back from the tray or from behind other windows.
    void showFromTray();
    // Whether this user may change the cooling. Where not, the window only watches: it shows the
    // readings and the firmware's mode, and changes nothing, not even through the fail-safe.
    bool controls() const { return !_watchOnly; }

    // The tray's one icon, whose picture is drawn on demand from the latest temperatures.
    QGageTrayIconEngine* trayPicture;
    QIcon trayIcon;
    QSystemTrayIcon* tray;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildTray();
    // A mode the hardware says it lacks cannot be chosen; its button says why.
    void disableModesNotOffered();
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason trigger);
    void onFailsafeCB();
    // Sends one fan's boost, logs it and shows a refusal in its panel: whether the fan took it.
    bool setFanSpeed(ThermalUnitWidget* panel, const QString& fan, int speed);
    void updateFanSpeed();
    // A slider moved: its fan's boost, if the fan follows it, is kept and sent with the other's.
    void onSliderMoved();
    void loadFanSetups();
    // Each fan's curve follows the new temperatures; in Custom, a boost that has changed is sent.
    void followCurves(const Reading& gpuTemp, const Reading& cpuTemp);
    // The slider of a fan that follows its curve shows the curve's boost and cannot be moved.
    void showBoost(int fanIdx, bool custom);
    ThermalUnitWidget* panelOf(int fanIdx) const;
    static QString unitOf(int fanIdx);
    void openCurveEditor(int fanIdx);
    // Puts an edited setup into force, and keeps it.
    void applySetup(int fanIdx, const FanSetup& setup);
    // An open editor's marker: the temperature its curve follows and the boost the fan has.
    void showNowInEditors();
    void onModeChange(const QString& val);

    bool applyMode(const QString& val);
    bool applyAndLog(const QString& val);
    // Puts `val` into force: the sliders, the hardware mode and, in Custom, the boosts.
    bool enterMode(const QString& val);
    // Checks `val` in the mode switch and puts it into force; returns whether the hardware took it.
    bool checkMode(const QString& val);
    // After `refused` was refused: Balanced, the firmware's own control, or else G mode.
    bool fallBackFrom(const QString& refused);
    [[noreturn]] void quitOnRefusedMode(const QString& refused);
    void applyFailsafe(const Reading& gpuTemp, const Reading& cpuTemp);
    // Greys out every control and says why, and how this user would get control.
    void watchOnly(const QString& why, QBoxLayout* column);
    // The mode switch shows the firmware's mode, or none when it is in another one.
    void showFirmwareMode();
    // Puts the chosen mode back after a sleep, a refused boost or another program's change.
    void keepModeInForce();
    bool sleptSinceLastCycle() const;
    std::optional<int> firmwareModeCode();
    // Puts the mode in force back when another program (a desktop's power daemon, the vendor's
    // software) has changed it, once a cycle at most.
    void followFirmwareMode();
    void noticeSleep();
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

    Clock _clock;
    std::optional<std::chrono::milliseconds> _lastCycle;
    // The mode the hardware last accepted; empty after a refusal or a sleep.
    std::optional<QString> _modeInForce;
    // Set while the code itself checks a mode, which it then puts into force itself.
    bool _checkingFromCode = false;
    int _refusedFailsafeAttempts = 0;
    // A boost was refused in Custom: the next cycle sends the boosts again.
    bool _boostRefused = false;
    bool _firmwareModeReadable = true;
    // Why the hardware layer failed on a mode, by mode, for the box that ends the program.
    QMap<QString, QString> _modeFailures;
    bool _released = false;
    bool _watchOnly = false;

    QSettings* _settings;
    CustomBoosts _boosts;
    // What each fan last took, by fan index: a curve's boost is sent only when it changes.
    std::array<std::optional<int>, CustomBoosts::FANS> _sentBoosts;
    Reading _lastCpuTemp;
    Reading _lastGpuTemp;
    std::array<QPointer<FanCurveEditor>, CustomBoosts::FANS> _editors;
};
