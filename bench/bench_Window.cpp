// The real window on the simulated laptop, or a bare Qt window with the same widgets, as a whole
// program: painting and layout included. scripts/bench.sh runs it under callgrind and on a
// virtual desktop with a system tray.
//   bench_Window [OPTION] startup     shows the window and ends once it is on screen
//   bench_Window [OPTION] cycles N    then runs N reading cycles
//   bench_Window [OPTION] memory N    then runs N cycles and prints the memory before and after
//   bench_Window [OPTION] minute N    then runs N cycles, and a minute of the program's own cycle
//                                     a second in real time, and prints the CPU time it took a
//                                     second
// OPTION: --bare for the bare window; --custom or --curves for the window in Custom, each fan on
// its slider or on the standard curve; --history for the window in Balanced with its History
// window open beside it. The simulated laptop and the window's clock go on a second a cycle, and
// as the wall clock goes in the minute.
#include "AWCCThermal.h"
#include "AppStyle.h"
#include "BareWindow.h"
#include "DisplayConnection.h"
#include "Quorvent_GUI.h"
#include "SimulatedG15.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

namespace {

using Cycle = std::function<void()>;

// The simulated laptop's time, read on the hardware's thread: one second a cycle while the
// benchmark runs the cycles itself, and then, from `realTimeSince` on, as the wall clock goes.
std::atomic<std::chrono::milliseconds> laptopTime{std::chrono::milliseconds(0)};
std::atomic<std::chrono::steady_clock::time_point> realTimeSince{};

std::chrono::milliseconds laptopNow() {
    const std::chrono::steady_clock::time_point since = realTimeSince.load();
    if (since == std::chrono::steady_clock::time_point())
        return laptopTime.load();
    return laptopTime.load() + std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - since);
}
// Where the window's clock starts: 2027-01-01 00:00 UTC.
constexpr std::chrono::milliseconds WINDOW_EPOCH{1'798'761'600'000};

void waitUntilShown(QWidget& window) {
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

void runCycles(const Cycle& cycle, int count) {
    for (int i = 0; i < count; ++i) {
        laptopTime = laptopTime.load() + std::chrono::seconds(1);
        cycle();
        QCoreApplication::processEvents();
    }
}

// The process's CPU time, every thread's.
struct CpuTime {
    std::chrono::microseconds user;
    std::chrono::microseconds system;
};

CpuTime cpuTime() {
#ifdef _WIN32
    FILETIME created, exited, system, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &system, &user);
    const auto micros = [](const FILETIME& time) {
        const auto ticks = (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
        return std::chrono::microseconds(ticks / 10); // in 100 ns
    };
    return {micros(user), micros(system)};
#else
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& time) {
        return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
    };
    return {micros(usage.ru_utime), micros(usage.ru_stime)};
#endif
}

// A minute of the event loop, the simulated laptop's time going on as the wall clock does, with
// `everySecond` run each second if given: the CPU time it took, in ms a second, in user and system
// time.
std::pair<double, double> cpuPerSecondOverAMinute(const Cycle& everySecond) {
    constexpr int SECONDS = 60;
    QTimer timer;
    if (everySecond) {
        QObject::connect(&timer, &QTimer::timeout, everySecond);
        timer.start(1000);
    }
    QTimer::singleShot(std::chrono::seconds(SECONDS), [] { QCoreApplication::quit(); });
    const CpuTime before = cpuTime();
    QElapsedTimer elapsed;
    elapsed.start();
    realTimeSince = std::chrono::steady_clock::now();
    QCoreApplication::exec();
    const CpuTime after = cpuTime();
    const double seconds = static_cast<double>(elapsed.elapsed()) / 1000.0;
    const auto perSecond = [seconds](std::chrono::microseconds took) {
        return static_cast<double>(took.count()) / 1000.0 / seconds;
    };
    return {perSecond(after.user - before.user), perSecond(after.system - before.system)};
}

// Resident and private memory in kB, from /proc/self/smaps_rollup.
std::pair<long, long> memoryKb() {
    QFile rollup("/proc/self/smaps_rollup");
    long rss = 0;
    long privateKb = 0;
    if (!rollup.open(QIODevice::ReadOnly))
        return {rss, privateKb};
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields[0] == "Rss:")
            rss = fields[1].toLong();
        else if (fields[0] == "Private_Clean:" || fields[0] == "Private_Dirty:")
            privateKb += fields[1].toLong();
    }
    return {rss, privateKb};
}

} // namespace

int main(int argc, char** argv) {
    // The bare window talks to the display as Qt does by default.
    if (argc < 2 || std::string_view(argv[1]) != "--bare")
        chooseDisplayConnection();
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const QString option = arguments.value(0).startsWith("--") ? arguments.takeFirst() : "";
    const bool bare = option == "--bare";
    const QString what = arguments.value(0);
    const int count = arguments.value(1).toInt();
    QTemporaryDir settingsFolder;
    QSettings settings(settingsFolder.filePath("bench.conf"), QSettings::IniFormat);
    for (const QString unit : {"GPU", "CPU"})
        settings.setValue(unit + "/control", option == "--curves" ? "curve" : "manual");

    AWCCThermal thermal(std::make_unique<AWCCWmiWrapper>(
        std::make_unique<SimulatedG15>([] { return laptopNow(); }, 5515)));
    std::unique_ptr<QWidget> window;
    Cycle cycle;
    if (bare) {
        auto* bareWindow = new BareWindow;
        window.reset(bareWindow);
        cycle = [bareWindow, &thermal] {
            bareWindow->show(thermal.getFanRelatedTemp(AWCCThermal::GPUFanIdx),
                             thermal.getFanRPM(AWCCThermal::GPUFanIdx),
                             thermal.getFanRelatedTemp(AWCCThermal::CPUFanIdx),
                             thermal.getFanRPM(AWCCThermal::CPUFanIdx));
        };
    } else {
        auto* quorvent = new Quorvent_GUI(
            thermal, [] { return WINDOW_EPOCH + laptopNow(); }, &settings);
        quorvent->setStyleSheet(appStyleSheet());
        window.reset(quorvent);
        if (option == "--custom" || option == "--curves")
            quorvent->findChildren<QRadioButton*>().at(2)->click();
        cycle = [quorvent] { quorvent->updateOutput(); };
    }
    waitUntilShown(*window);
    if (what == "startup")
        std::_Exit(0);
    if (option == "--history") {
        static_cast<Quorvent_GUI*>(window.get())->showHistory();
        for (QWidget* history : window->findChildren<HistoryWindow*>())
            waitUntilShown(*history);
    }
    const char* variant = bare                    ? "bare window"
                          : option == "--history" ? "quorvent with History open"
                                                  : "quorvent";
    if (what == "minute") {
        runCycles(cycle, count);
        // The window's controller runs its own cycle every second on its thread, as in the
        // program; the bare window has nobody else to read for it.
        const auto [user, system] = cpuPerSecondOverAMinute(bare ? cycle : Cycle());
        std::printf("%s: %.3f ms of CPU a second over a minute (user %.3f, system %.3f), after %d "
                    "samples\n",
                    variant, user + system, user, system, count);
        std::fflush(stdout);
        std::_Exit(0);
    }

    const auto [rssBefore, privateBefore] = memoryKb();
    runCycles(cycle, count);
    if (what == "memory") {
        const auto [rssAfter, privateAfter] = memoryKb();
        std::printf("%s after %d cycles: RSS %ld -> %ld kB, private %ld -> %ld kB\n", variant,
                    count, rssBefore, rssAfter, privateBefore, privateAfter);
    }
    std::fflush(stdout);
    std::_Exit(0);
}
