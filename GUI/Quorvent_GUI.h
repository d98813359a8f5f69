#pragma once

#include "AWCCThermal.h"
#include "AppMenus.h"
#include "ControllerThread.h"
#include "CurveEditors.h"
#include "FailsafeSwitch.h"
#include "FanCurveEditor.h"
#include "FanSetup.h"
#include "History.h"
#include "HistoryWindow.h"
#include "Notifier.h"
#include "QRadioButtonSet.h"
#include "ThermalController.h"
#include "ThermalUnitWidget.h"
#include "TrayPresence.h"
#include "WindowNotices.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

// The application's window: the GPU and CPU panels, the mode switch, the fail-safe's check box
// and the tray icon. The thermal policy is a ThermalController's, on a thread of its own with the
// hardware: the window sends it the user's choices, waiting for each to be taken, and shows what
// it is told.
class Quorvent_GUI : public QWidget {
    Q_OBJECT

public:
    static constexpr int TEMP_UPD_PERIOS_MS = ThermalController::CYCLE_MS;
    static constexpr int SIGNS_OF_LIFE_MS = 3 * TEMP_UPD_PERIOS_MS;
    static constexpr int FAILSAFE_CPU_TEMP = ThermalController::FAILSAFE_CPU_TEMP;
    static constexpr int FAILSAFE_GPU_TEMP = ThermalController::FAILSAFE_GPU_TEMP;
    static inline const QString APP_NAME = "Quorvent for Dell G15 5515";
    static inline const QString APP_VERSION = "1.1.0";
    static inline const QString APP_DESCRIPTION =
        "Temperatures, fan speeds and thermal modes of the Dell G15 5515, with a fail-safe.";
    static inline const QString APP_URL = "https://quorvent.example/";
    static constexpr std::pair<int, int> GPU_COLOR_LIMITS{72, 85};
    static constexpr std::pair<int, int> CPU_COLOR_LIMITS{85, 95};

    // The modes by name, as the mode switch holds them.
    using ThermalMode = ThermalController::ThermalMode;

    static constexpr std::chrono::milliseconds RESUME_GAP = ThermalController::RESUME_GAP;
    static constexpr int FAILSAFE_ATTEMPTS = ThermalController::FAILSAFE_ATTEMPTS;
    // How long the window waits for the hardware's thread to take a request; beyond, it says that
    // the hardware does not answer.
    static constexpr std::chrono::milliseconds ANSWER_WAIT = ControllerThread::ANSWER_WAIT;
    static inline const QString NO_ANSWER =
        "The hardware does not answer: its readings count as missing, so the fail-safe asks for "
        "G mode.";

    // Whether a person is there to read a box when the program lets go of the hardware.
    enum class Farewell { Interactive, Unattended };

    // Where the reading cycle takes its time from: a clock that goes on while the machine sleeps.
    using Clock = ThermalController::Clock;
    static std::chrono::milliseconds wallClock();

    // Each fan's setup in Custom is kept in `settings` between runs; without, it is not kept.
    explicit Quorvent_GUI(AWCCThermal& awcc, Clock clock = wallClock,
                          QSettings* settings = nullptr);
    ~Quorvent_GUI() override;

    // Runs the reading cycle now; the timer runs it every TEMP_UPD_PERIOS_MS.
    void updateOutput();
    // Stops the reading cycle and returns the hardware to the firmware's control (Balanced), or
    // else to G mode, logging what it sends. Only the first call acts. Interactively, a refusal
    // is fatal and a reset from another mode is announced in a box; unattended, no box is shown.
    void releaseHardware(Farewell farewell);
    // After the machine has slept: applies the chosen mode again and, in Custom, both boosts.
    void reapplySettings();
    // Brings the window back from the tray or from behind other windows.
    void showFromTray();
    // Sends the window to the tray, or brings it back from there.
    void toggleFromTray();
    // Opens the last hour's history, or brings it to the front.
    void showHistory();
    // Stops the reading cycle and the hardware's thread, waiting at most ANSWER_WAIT: false when
    // the hardware holds on to it, or to a request it has left hanging; then what the requests use
    // has to outlive the process, which may only end at once.
    bool stopHardware();
    // What releaseHardware() left the hardware in, for the program's last line.
    const QString& leftBehind() const { return _leftBehind; }
    // Whether this user may change the cooling. Where not, the window only watches: it shows the
    // readings and the firmware's mode, and changes nothing, not even through the fail-safe.
    bool controls() const { return !_watchOnly; }
    // Says in the window why its settings cannot be kept or read, the latest reason only.
    void showSettingsTrouble(const QString& text);

    // The program in the tray, and its icon there.
    TrayPresence* trayPresence;
    QSystemTrayIcon* tray;

signals:
    // A reading cycle has been shown, with all it did.
    void cycleShown();
    // The tray has shown a notification.
    void notified(const QString& title, const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void connectMenus();
    void openWindowMenu(const QPoint& where);
    void markInHistory(History::EventKind kind, const QString& text);
    void notify(const QString& title, const QString& text);
    void connectController();
    // The owner turned the fail-safe on, or off and confirmed it.
    void onFailsafeToggled(bool on);
    void showFailsafeOn(bool on);
    // Runs `work` on the hardware's thread and waits for it, then shows what it told meanwhile:
    // whether it was taken in time.
    bool request(std::function<void(ThermalController&)> work);
    void onModeChange(const QString& mode);
    void showReadings(const ThermalController::Readings& readings);
    void showMode(const QString& mode);
    // The tray's menu shows the modes as the switch does.
    void showModesInMenus();
    void showBoost(int fanIdx, int boost, bool movable, bool curveEditable);
    // Greys out every control and says why, and how this user would get control.
    void watchOnly(const QString& why);
    // Says in the window and the tray whether the hardware answers.
    void showAnswering(bool answering);
    // Says in the window and the tray what the fans do that the mode switch cannot show.
    void showStatus(const QString& status);
    // The reading cycle's signs of life: readings that have not come for SIGNS_OF_LIFE_MS mean a
    // stuck hardware thread.
    void missSignsOfLife();
    [[noreturn]] void quitOnRefusedMode(const QString& mode, const QString& why);
    ThermalUnitWidget* panelOf(int fanIdx) const;

    Clock _clock;
    ControllerThread _hardware;
    History _history;
    QPointer<HistoryWindow> _historyWindow;
    AppMenus _menus;
    Notifier* _notifier;
    ThermalUnitWidget* _thermalGPU;
    ThermalUnitWidget* _thermalCPU;
    QRadioButtonSet* _modeSwitch;
    FailsafeSwitch* _failsafeCB;
    // Turning the fail-safe off was confirmed once this run.
    QBoxLayout* _column;
    // Set while the switch shows a mode the controller has put into force itself.
    bool _showingMode = false;
    bool _watchOnly = false;
    bool _released = false;
    QString _leftBehind;
    bool _hardwareAnswers = true;
    std::unique_ptr<WindowNotices> _notices;
    QTimer _signsOfLife;
    CurveEditors* _curveEditors;
};
