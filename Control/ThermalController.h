#pragma once

#include "AWCCThermal.h"
#include "FailSafe.h"
#include "FanBoosts.h"
#include "FanSetup.h"
#include "HardwareLink.h"
#include "InForceReport.h"
#include "KeptMode.h"
#include "ModeKeeper.h"
#include "NotificationGate.h"
#include "QPeriodic.h"
#include "Reading.h"

#include <QMetaType>
#include <QObject>
#include <QSettings>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The thermal policy, beneath the window and without a widget: it reads the hardware every second,
// keeps the chosen mode in force (ModeKeeper) with, in Custom, each fan's boost from its slider or
// its curve (FanBoosts), lets the fail-safe act on the readings (FailSafe), puts the mode back
// after a sleep or another program's change, and returns the hardware to Balanced when released.
// It lives on the thread that talks to the hardware: its methods are called there, and it tells
// what there is to show through its signals.
class ThermalController : public QObject {
    Q_OBJECT

public:
    static constexpr int CYCLE_MS = 1000;
    static constexpr int FAILSAFE_CPU_TEMP = FailSafe::CPU_LIMIT;
    static constexpr int FAILSAFE_GPU_TEMP = FailSafe::GPU_LIMIT;
    // A reading cycle that comes more than this long after the one before follows a sleep, or a
    // stall as long: the firmware may have dropped the mode and the boosts meanwhile.
    static constexpr std::chrono::milliseconds RESUME_GAP{5000};
    // How many reading cycles in a row the fail-safe may have neither G mode nor the highest
    // boosts before it gives up.
    static constexpr int FAILSAFE_ATTEMPTS = FailSafe::ATTEMPTS;
    static constexpr std::chrono::milliseconds ANSWER_BOUND = HardwareLink::ANSWER_BOUND;

    using ThermalMode = ModeKeeper::ThermalMode;

    // A mode as the window's switch names it.
    static QString shownName(const QString& mode) { return ModeKeeper::shownName(mode); }

    // What release() did with the hardware.
    enum class Release {
        AlreadyReleased,
        // This user could not change the cooling: it is left as it was.
        LeftAsItWas,
        // Balanced was in force already, or is now after another mode.
        StayedBalanced,
        BackToBalanced,
        // Balanced was refused: G mode, or what leftInForce() says, is left.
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

    // Kept in the settings beside each fan's setup.
    static inline const QString START_IN_LAST_MODE_KEY = KeptMode::START_IN_LAST_MODE_KEY;
    static inline const QString LAST_MODE_KEY = KeptMode::LAST_MODE_KEY;
    static inline const QString KEEP_MY_MODE_KEY = KeptMode::KEEP_MY_MODE_KEY;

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
    // Whether a mode set outside is put back rather than followed; kept.
    void setKeepMyMode(bool on);
    // The sliders' boosts after a move: the fans that follow their sliders take them, and both
    // fans are sent their boosts.
    void setSliderBoosts(int gpuBoost, int cpuBoost);
    // Puts an edited setup of one fan into force, and keeps it.
    void setFanSetup(int fanIdx, const FanSetup& setup);
    // After the machine has slept: applies the chosen mode again and, in Custom, both boosts.
    void reapplySettings();
    // Stops the reading cycle and returns the hardware to the firmware's control (Balanced), or
    // else to G mode, or else sets the boosts of Custom to 0 where no temperature is too high,
    // logging what it sends. Only the first call acts.
    Release release();
    // What the hardware was last known to have in force, as the program's last line tells it:
    // "Balanced", "G mode", "Custom, boosts 60/60", or that it is not known.
    QString leftInForce() const { return _report.leftInForce(); }
    // What the release left the hardware in, as the program's last line says it.
    QString farewell() const { return _report.farewell(); }
    // Why the hardware layer failed on a mode, for the box that ends the program.
    QString failureOf(const QString& mode) const { return _modes.failureOf(mode); }
    // Stops the timer, on this controller's thread, so that it can go.
    void stop();
    // Whether a request to the hardware has been left hanging: what it uses must outlive the
    // process. Safe from any thread.
    bool requestsHanging() const { return _link.anyHanging(); }

signals:
    // The readings of a cycle, once the cycle has done all it does with them.
    void readingsTaken(const ThermalController::Readings& readings);
    // The mode the switch shows: one the hardware took, or in a window that only watches the
    // firmware's; empty for none of the three, or where what the hardware took is not known.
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
    // What the fans do that the mode switch cannot show, or why (the fail-safe's trip until the
    // user chooses a mode, the highest boosts instead of G mode, a mode not known), each time it
    // changes; empty for nothing.
    void statusShown(const QString& status);
    // The mode the hardware took with, in Custom, each fan's boost ("Custom (boost 97 / 107)"),
    // each time it changes.
    void inForceShown(const QString& summary);
    // The hardware refused `mode` where nothing else would do: the program ends with a box.
    void modeRefused(const QString& mode, const QString& why);
    // The fail-safe put G mode into force, or asked for it, because of `reason`.
    void failsafeTripped(const QString& reason);
    // Something the user should hear of although the window may be hidden: the fail-safe's
    // trips, a G mode it could not have, a mode changed by another program, the hardware no
    // longer answering. At most once a minute for each; never for the user's own choices, which
    // the window answers itself.
    void notification(const QString& title, const QString& text);
    // Whether the program starts in the last mode, as kept.
    void startInLastModeShown(bool on);
    // Whether a mode set outside is put back, as kept.
    void keepMyModeShown(bool on);

private:
    void connectParts();
    void noticeAnswer(bool answered);
    void offerModes();
    void watchOnly(const QString& why);
    bool inCustom() const { return _modes.is(ThermalMode::Custom); }
    bool customChecked() const { return _modes.wanted() == ThermalMode::Custom && !_watchOnly; }
    void showBoosts();
    // Sends the boosts of Custom, unless the firmware may have left Custom while the machine
    // slept: then the next cycle puts Custom into force again and sends them.
    void updateFanSpeed();
    // Puts `mode` into force: the hardware mode and, in Custom, the boosts.
    bool enterMode(const QString& mode);
    // Wants `mode` and puts it into force unless it is already: whether the hardware holds it.
    bool checkMode(const QString& mode);
    // After `refused` was refused: Balanced, the firmware's own control, or else G mode.
    bool fallBackFrom(const QString& refused);
    void quitOnRefusedMode(const QString& refused, const QString& why);
    void loadKeepMyMode();
    void startIn(const QString& mode);
    void notify(NotificationGate::Reason reason, const QString& title, const QString& text);
    Readings read();
    void applyFailsafe(const Readings& readings);
    void showStatus();
    bool sleptSinceLastCycle() const;
    void noticeSleep();
    // Reads the firmware's mode back once a cycle. A mode set outside (a desktop's power menu, the
    // G key, the vendor's software) is taken up as the owner's choice; it is put back instead
    // while the fail-safe holds, or where the owner asked to keep their mode.
    void followFirmwareMode();
    void takeUp(const ModeKeeper::OutsideChange& change);
    void putBack(const ModeKeeper::OutsideChange& change);
    void keepModeInForce();
    // Where neither Balanced nor G mode was taken at the end: the boosts of Custom go to 0 where
    // no temperature is too high; what is left is logged.
    void leaveBoosts();

    Clock _clock;
    QSettings* _settings;
    KeptMode _kept;
    std::unique_ptr<QPeriodic> _cycle;
    HardwareLink _link;
    ModeKeeper _modes;
    FanBoosts _boosts;
    FailSafe _failsafe;
    InForceReport _report;
    NotificationGate _notifications;
    bool _released = false;
    bool _watchOnly = false;
    bool _keepMyMode = false;
    // The mode the user chose last, or started in: the one kept for the next start, never one
    // the fail-safe or a fall-back put into force.
    std::optional<QString> _chosen;
    QString _status;
    QString _summary;
    std::optional<std::chrono::milliseconds> _lastCycle;
    Reading _lastGpuTemp;
    Reading _lastCpuTemp;
};

Q_DECLARE_METATYPE(ThermalController::Readings)
