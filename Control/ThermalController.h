#pragma once

#include "AWCCThermal.h"
#include "CustomBoosts.h"
#include "FanSetup.h"
#include "HardwareCalls.h"
#include "NotificationGate.h"
#include "QPeriodic.h"
#include "Reading.h"

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QSettings>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The thermal policy, beneath the window and without a widget: it reads the hardware every second,
// puts the chosen mode into force with, in Custom, each fan's boost from its slider or its curve,
// switches to G mode when a temperature reaches its limit or cannot be read, puts the mode back
// after a sleep or another program's change, and returns the hardware to Balanced when released.
// It lives on the thread that talks to the hardware: its methods are called there, and it tells
// what there is to show through its signals.
class ThermalController : public QObject {
    Q_OBJECT

public:
    static constexpr int CYCLE_MS = 1000;
    static constexpr int FAILSAFE_CPU_TEMP = 95;
    static constexpr int FAILSAFE_GPU_TEMP = 85;
    // A reading cycle that comes this long after the one before follows a sleep, or a stall
    // as long: the firmware may have dropped the mode and the boosts meanwhile.
    static constexpr std::chrono::milliseconds RESUME_GAP{5000};
    // How many reading cycles in a row the fail-safe asks for a G mode that the hardware
    // refuses before it gives up.
    static constexpr int FAILSAFE_ATTEMPTS = 3;
    // How long a request to the hardware may take before it counts as failed: a reading as
    // missing, so that the fail-safe acts.
    static constexpr std::chrono::milliseconds ANSWER_BOUND{2000};

    // The modes by name.
    struct ThermalMode {
        static inline const QString Balanced = "Balanced";
        static inline const QString G_Mode = "G_Mode";
        static inline const QString Custom = "Custom";
    };

    // A mode as the window's switch names it.
    static QString shownName(const QString& mode);

    // What release() did with the hardware.
    enum class Release {
        AlreadyReleased,
        // This user could not change the cooling: it is left as it was.
        LeftAsItWas,
        // Balanced was in force already, or is now after another mode.
        StayedBalanced,
        BackToBalanced,
        // Balanced was refused: G mode instead where the hardware took it.
        Refused,
    };

    // The readings of one cycle.
    struct Readings {
        Reading gpuTemp;
        Reading gpuRpm;
        Reading cpuTemp;
        Reading cpuRpm;
    };

    using Clock = std::function<std::chrono::milliseconds()>;

    // Kept in the settings beside each fan's setup: whether the program starts in the mode it had
    // when it was last closed ("true" or "false"), and that mode.
    static inline const QString START_IN_LAST_MODE_KEY = "startInLastMode";
    static inline const QString LAST_MODE_KEY = "lastMode";

    // Each fan's setup and the last mode are kept in `settings` between runs; without, they are
    // not kept.
    ThermalController(AWCCThermal& awcc, Clock clock, QSettings* settings);

    // Checks what this user may do and what the hardware offers, puts Balanced into force (or
    // the last mode, if so kept, or only watches), reads once and starts the reading cycle.
    void start();
    // The reading cycle, which the timer runs every CYCLE_MS; running it now starts the timer's
    // period afresh.
    void runCycle();
    // The user chose `mode`: it is put into force, or the program falls back and ends.
    void choose(const QString& mode);
    void setFailsafe(bool on);
    // Whether the next start puts the mode this run ends in into force instead of Balanced.
    void setStartInLastMode(bool on);
    // The sliders' boosts after a move: the fans that follow their sliders take them, and both
    // fans are sent their boosts.
    void setSliderBoosts(int gpuBoost, int cpuBoost);
    // Puts an edited setup of one fan into force, and keeps it.
    void setFanSetup(int fanIdx, const FanSetup& setup);
    // After the machine has slept: applies the chosen mode again and, in Custom, both boosts.
    void reapplySettings();
    // Stops the reading cycle and returns the hardware to the firmware's control (Balanced), or
    // else to G mode, logging what it sends. Only the first call acts.
    Release release();
    // Why the hardware layer failed on a mode, for the box that ends the program.
    QString failureOf(const QString& mode) const { return _modeFailures.value(mode); }
    // Stops the timer, on this controller's thread, so that it can go.
    void stop();
    // Whether a request to the hardware has been left hanging: what it uses must outlive the
    // process. Safe from any thread.
    bool requestsHanging() const { return _calls.anyHanging(); }

signals:
    // The readings of a cycle, once the cycle has done all it does with them.
    void readingsTaken(const ThermalController::Readings& readings);
    // The mode the switch shows: the one chosen, the fail-safe's or a fall-back, or in a window
    // that only watches the firmware's; empty for none of the three.
    void modeShown(const QString& mode);
    void modeLacking(const QString& mode, const QString& why);
    // This user may watch but not change the cooling; `why` says what would give control.
    void watchingOnly(const QString& why);
    // A fan's boost as its slider shows it, whether the slider can be moved, and whether its
    // curve can be edited.
    void boostShown(int fanIdx, int boost, bool movable, bool curveEditable);
    // The hardware refused a fan's boost, and why; empty when it took it.
    void boostRefusal(int fanIdx, const QString& reason);
    void setupKept(int fanIdx, const FanSetup& setup);
    // The temperature a fan's curve follows and the boost the fan has, where known.
    void nowOnCurve(int fanIdx, std::optional<int> temperature, std::optional<int> boost);
    // Whether the hardware answers within ANSWER_BOUND, each time that changes.
    void hardwareAnswering(bool answering);
    // The hardware refused `mode` where nothing else would do: the program ends with a box.
    void modeRefused(const QString& mode, const QString& why);
    // The fail-safe put G mode into force, or asked for it, because of `reason`.
    void failsafeTripped(const QString& reason);
    // Something the user should hear of although the window may be hidden: the fail-safe's
    // trips, a refused mode another took over from, a mode changed by another program, the
    // hardware no longer answering. At most once a minute for each; never for the user's own
    // choices, which the window answers itself.
    void notification(const QString& title, const QString& text);
    // Whether the program starts in the last mode, as kept.
    void startInLastModeShown(bool on);

private:
    // Runs a request to the hardware within ANSWER_BOUND: its answer, or nothing when it failed
    // inside the WMI layer or did not come back in time, with why in `why`.
    template <typename Result>
    std::optional<Result> ask(const std::function<Result()>& request, QString* why = nullptr);
    void noticeAnswer(bool answered);
    void loadFanSetups();
    void offerModes();
    void watchOnly(const QString& why);
    void showFirmwareMode();
    // Sends one fan's boost, logs it and shows a refusal: whether the fan took it.
    bool sendBoost(int fanIdx, int boost);
    void updateFanSpeed();
    void showBoost(int fanIdx);
    void followCurves(const Reading& gpuTemp, const Reading& cpuTemp);
    void showNowOnCurves();
    bool applyMode(const QString& mode);
    bool applyAndLog(const QString& mode);
    // Puts `mode` into force: the sliders, the hardware mode and, in Custom, the boosts.
    bool enterMode(const QString& mode);
    void setChecked(const QString& mode);
    // Shows `mode` as checked and puts it into force; returns whether the hardware took it.
    bool checkMode(const QString& mode);
    // After `refused` was refused: Balanced, the firmware's own control, or else G mode.
    bool fallBackFrom(const QString& refused);
    void quitOnRefusedMode(const QString& refused);
    // The mode to start in: Balanced, or the mode the last run ended in when so kept; it also
    // shows whether that is kept.
    QString startMode();
    void startIn(const QString& mode);
    // Keeps the mode this run ends in, for a start in the last mode.
    void keepLastMode(const std::optional<QString>& mode);
    void notify(NotificationGate::Reason reason, const QString& title, const QString& text);
    void applyFailsafe(const Reading& gpuTemp, const Reading& cpuTemp);
    bool sleptSinceLastCycle() const;
    void noticeSleep();
    std::optional<int> firmwareModeCode();
    // Puts the mode in force back when another program (a desktop's power daemon, the vendor's
    // software) has changed it, once a cycle at most.
    void followFirmwareMode();
    void keepModeInForce();
    bool inCustom() const;

    AWCCThermal& _awcc;
    Clock _clock;
    QSettings* _settings;
    std::unique_ptr<QPeriodic> _cycle;
    HardwareCalls _calls;
    bool _answering = true;

    // The mode the switch shows: chosen, or checked by the fail-safe or a fall-back.
    std::optional<QString> _checked;
    // The mode the hardware last accepted; empty after a refusal or a sleep.
    std::optional<QString> _modeInForce;
    bool _failsafeOn = true;
    int _refusedFailsafeAttempts = 0;
    // A boost was refused in Custom: the next cycle sends the boosts again.
    bool _boostRefused = false;
    bool _firmwareModeReadable = true;
    QMap<QString, QString> _modeFailures;
    NotificationGate _notifications;
    bool _released = false;
    bool _watchOnly = false;
    std::optional<std::chrono::milliseconds> _lastCycle;

    CustomBoosts _boosts;
    // What each fan last took, by fan index: a curve's boost is sent only when it changes.
    std::array<std::optional<int>, CustomBoosts::FANS> _sentBoosts;
    Reading _lastCpuTemp;
    Reading _lastGpuTemp;
    // Each fan's temperature and boost as last told for its curve's marker.
    using OnCurve = std::pair<std::optional<int>, std::optional<int>>;
    std::array<OnCurve, CustomBoosts::FANS> _onCurve;
};

Q_DECLARE_METATYPE(ThermalController::Readings)
Q_DECLARE_METATYPE(FanSetup)
