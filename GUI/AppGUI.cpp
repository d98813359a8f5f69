#include "AppGUI.h"

#include "AWCCThermal.h"
#include "AppStyle.h"
#include "Dialogs.h"
#include "DisplayConnection.h"
#include "KeptSettings.h"
#include "Quorvent_GUI.h"
#include "ResumeWatcher.h"
#include "SingleInstance.h"
#include "SystemWmiClient.h"
#include "WindowPlacement.h"

#include <QApplication>

#ifdef Q_OS_UNIX
#include "TerminationSignals.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <iostream>
#include <memory>
#include <thread>
#include <variant>

namespace {

const QString NO_FAN = "The hardware reports no fan, so Quorvent has nothing to watch or cool. "
                       "quorvent-probe shows what it finds.";

// The advice, then what exactly failed.
QString withCause(const QString& advice, const LookupFailure& failure) {
    return failure.cause().empty() ? advice
                                   : advice + "\n\n" + QString::fromStdString(failure.cause());
}

// Why the hardware cannot be used, for the box that ends the program.
struct HardwareFailure {
    QString title;
    QString text;
};
using ReachedHardware = std::variant<std::unique_ptr<AWCCThermal>, HardwareFailure>;

// Told in the words of the platform: the vendor's WMI class on Windows, the kernel's driver on
// Linux.
ReachedHardware reachHardware() {
    const QString reachedThrough = QString::fromStdString(systemHardware().interfaceName);
    try {
        auto thermal = std::make_unique<AWCCThermal>();
        // Without a fan nothing could be read, and the fail-safe would hold G mode for good
        // without saying why.
        if (thermal->fanIds().empty())
            return HardwareFailure{"No fan was found.", NO_FAN};
        return thermal;
    } catch (const NoAWCCWMIClass& failure) {
        return HardwareFailure{
            reachedThrough + " not found in the system.",
            withCause("You don't have some drivers installed or your system is not supported.",
                      failure)};
    } catch (const CannotInstAWCCWMI& failure) {
        return HardwareFailure{"Couldn't instantiate " + reachedThrough + ".",
                               withCause("Make sure you're running as Admin.", failure)};
    } catch (const std::exception& failure) {
        // The vendor interface was found but failed while its fans were being discovered.
        return HardwareFailure{"Couldn't read the fans of the " + reachedThrough + ".",
                               failure.what()};
    }
}

// How long finding the vendor's class and its fans, and whether this user may control them, may
// take: each of the calls it makes may hang in a firmware or a driver.
constexpr std::chrono::seconds START_BOUND{10};

// The hardware as reached at start, and whether this user may control it.
struct Reached {
    ReachedHardware hardware;
    bool controls = true;
    // A call to the hardware still hangs.
    bool hangs = false;
};

Reached reach() {
    Reached reached{reachHardware()};
    if (const auto* thermal = std::get_if<std::unique_ptr<AWCCThermal>>(&reached.hardware))
        reached.controls = !(*thermal)->controlDenied();
    return reached;
}

// Reaches the hardware on a thread of its own, within START_BOUND. Meanwhile the event loop's
// events are handled, so that a signal ends the program at once. On Windows the vendor's class is
// then reached in COM's multithreaded apartment, which the threads that talk to the hardware
// share, and not in the window's.
Reached reachWithinBound() {
    // Shared with the thread, which may outlive this wait.
    auto reached = std::make_shared<std::promise<Reached>>();
    std::future<Reached> result = reached->get_future();
    std::thread([reached] { reached->set_value(reach()); }).detach();
    const auto deadline = std::chrono::steady_clock::now() + START_BOUND;
    while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() >= deadline) {
            const HardwareFailure failure{
                "The hardware does not answer.",
                QString("Finding the fans of the %1 took more than %2 seconds: a call to the "
                        "firmware or its driver hangs. Nothing was changed on the laptop.")
                    .arg(QString::fromStdString(systemHardware().interfaceName))
                    .arg(START_BOUND.count())};
            return {failure, true, true};
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return result.get();
}

// Without a display the toolkit gives up with a fatal message, which would abort the process.
void explainMissingDisplay(QtMsgType type, const QMessageLogContext&, const QString& message) {
    std::cerr << message.toStdString() << std::endl;
    if (type != QtFatalMsg)
        return;
    std::cerr << "Quorvent cannot start: it needs a graphical desktop, and no display could be "
                 "opened (DISPLAY is \""
              << qgetenv("DISPLAY").toStdString() << "\")." << std::endl;
    std::fflush(stdout);
    std::_Exit(1);
}

std::unique_ptr<QApplication> startToolkit() {
    // The command line is not the toolkit's to read: it gets the program name only.
    static char programName[] = "quorvent";
    static char* arguments[] = {programName, nullptr};
    static int argumentCount = 1;
    chooseDisplayConnection();
    const QtMessageHandler previous = qInstallMessageHandler(explainMissingDisplay);
    auto app = std::make_unique<QApplication>(argumentCount, arguments);
    qInstallMessageHandler(previous);
    // Hidden in the tray, the program lives on when its last visible window (a box) closes.
    app->setQuitOnLastWindowClosed(false);
    return app;
}

// The window that holds the hardware, for whatever ends the process through exit(): the toolkit
// does so when the display connection breaks.
Quorvent_GUI* windowHoldingHardware = nullptr;

void releaseHardwareAtExit() {
    if (windowHoldingHardware)
        windowHoldingHardware->releaseHardware(Quorvent_GUI::Farewell::Unattended);
}

class HardwareHeldUntilExit {
public:
    explicit HardwareHeldUntilExit(Quorvent_GUI& window) {
        static const bool registered = std::atexit(releaseHardwareAtExit) == 0;
        Q_UNUSED(registered);
        windowHoldingHardware = &window;
    }
    ~HardwareHeldUntilExit() { windowHoldingHardware = nullptr; }
    HardwareHeldUntilExit(const HardwareHeldUntilExit&) = delete;
    HardwareHeldUntilExit& operator=(const HardwareHeldUntilExit&) = delete;
};

// What the program leaves behind it, for its last line: what the hardware last took.
std::string leftBehind() {
    if (windowHoldingHardware && !windowHoldingHardware->leftBehind().isEmpty())
        return windowHoldingHardware->leftBehind().toStdString();
    return "nothing was changed on the laptop";
}

// Ends the program without a person to answer a box: the hardware goes back to the firmware
// before anything is written, since a write can fail.
void endUnattended(Quorvent_GUI& window, const char* why, int exitCode) {
    window.releaseHardware(Quorvent_GUI::Farewell::Unattended);
    std::cerr << why << ": " << leftBehind() << "; exiting" << std::endl;
    QCoreApplication::exit(exitCode);
}

#ifdef Q_OS_UNIX
// A signal ends the process with 128 + its number, as its default action would tell the shell,
// even when a box's own event loop is running and would otherwise go on to exit its own way.
[[noreturn]] void endOnSignal(int number) {
    releaseHardwareAtExit();
    std::cerr << "Signal " << number << " received: " << leftBehind() << "; exiting" << std::endl;
    std::fflush(stdout);
    std::_Exit(128 + number);
}
#endif

} // namespace

void ignoreFailedWriteSignals() {
#ifdef Q_OS_UNIX
    TerminationSignals::ignoreFailedWrites();
#endif
}

int runApp(const StartOptions& options) {
    const std::unique_ptr<QApplication> app = startToolkit();
#ifdef Q_OS_UNIX
    // From here on a signal waits in its pipe until the event loop (or a box's) reads it, and then
    // hands back whatever hardware is held.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received,
                     [](int number) { endOnSignal(number); });
#endif

    // Reaching the hardware only reads it. Whether this user may control it decides which lock
    // to take: a user who may only watch is kept to one window per user, out of the way of the
    // machine's one controller.
    const Reached reached = reachWithinBound();
    const auto* thermal = std::get_if<std::unique_ptr<AWCCThermal>>(&reached.hardware);
    const bool controls = reached.controls;
    const SystemHardware hardware = systemHardware();
    std::unique_ptr<SingleInstance> instance;
    try {
        instance = std::make_unique<SingleInstance>(
            QString::fromStdString(hardware.name),
            instanceLockPlace(hardware.sharedByAllUsers && controls));
        if (!instance->claim()) {
            std::cerr << instance->runningInstance().toStdString() << std::endl;
            // No window of this user's comes up: a box says why.
            if (instance->callUpInTheWay())
                errorExit("Quorvent's window cannot be called up.", instance->runningInstance());
            if (instance->runsForAnotherUser())
                alert("Quorvent", instance->runningInstance());
            return 0;
        }
    } catch (const InstanceLock::Untrusted& failure) {
        const QString doubt = "Quorvent cannot tell whether another Quorvent controls this laptop";
        std::cerr << doubt.toStdString() << ": " << failure.what() << std::endl;
        errorExit(doubt + ".", failure.what());
    }
    if (!thermal) {
        const HardwareFailure& failure = std::get<HardwareFailure>(reached.hardware);
        // A call left hanging holds on to nothing of this thread's, and the kernel drops the
        // lock with the process.
        if (reached.hangs)
            std::cerr << "Quorvent cannot start: " << failure.title.toStdString() << " "
                      << failure.text.toStdString() << std::endl;
        errorExit(failure.title, failure.text);
    }

    // Each program keeps its own settings: the demo's fans are not the laptop's.
    QCoreApplication::setOrganizationName("Quorvent");
    QCoreApplication::setApplicationName(QString::fromStdString(hardware.name));
    const KeptSettings settings;
    Quorvent_GUI window(**thermal, Quorvent_GUI::wallClock, settings.settings());
    const HardwareHeldUntilExit heldUntilExit(window);
    const WindowPlacement placement(window, settings.settings());
    QObject::connect(&settings, &KeptSettings::troubleFound, &window,
                     &Quorvent_GUI::showSettingsTrouble);
    for (const QString& trouble : settings.troubles())
        window.showSettingsTrouble(trouble);

    QObject::connect(instance.get(), &SingleInstance::showRequested, &window,
                     &Quorvent_GUI::showFromTray);
    QObject::connect(instance.get(), &SingleInstance::closeRequested, &window,
                     [&window] { endUnattended(window, "Asked to close by quorvent-close", 0); });
    ResumeWatcher resume;
    QObject::connect(&resume, &ResumeWatcher::resumed, &window, &Quorvent_GUI::reapplySettings);
#if QT_CONFIG(sessionmanager)
    QObject::connect(app.get(), &QGuiApplication::commitDataRequest, &window,
                     [&window] { endUnattended(window, "The desktop session is ending", 0); });
#endif

    window.setStyleSheet(appStyleSheet());
    // Without a tray (at login, the desktop's may not be up yet) a hidden window could not be
    // reached: it is shown.
    if (!options.inTray || !QSystemTrayIcon::isSystemTrayAvailable())
        window.show();
    const int exitCode = app->exec();
    window.releaseHardware(Quorvent_GUI::Farewell::Unattended);
    if (!window.stopHardware()) {
        // A request left hanging still uses the hardware layer: nothing may be destroyed under it.
        std::cerr << "The hardware does not answer: Quorvent ends without waiting for it"
                  << std::endl;
        std::fflush(stdout);
        std::_Exit(exitCode);
    }
    return exitCode;
}
