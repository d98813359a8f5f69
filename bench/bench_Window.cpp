// The real window on the simulated laptop, or a bare Qt window with the same widgets, as a whole
// program: painting and layout included. scripts/bench.sh runs it under callgrind and on a
// virtual desktop with a system tray.
//   bench_Window [OPTION] startup     shows the window and ends once it is on screen
//   bench_Window [OPTION] cycles N    then runs N reading cycles
//   bench_Window [OPTION] memory N    then runs N cycles and prints the memory before and after
// OPTION: --bare for the bare window; --custom or --curves for the window in Custom, each fan on
// its slider or on the standard curve.
#include "AWCCThermal.h"
#include "AppStyle.h"
#include "BareWindow.h"
#include "Quorvent_GUI.h"
#include "SimulatedG15.h"

#include <QApplication>
#include <QFile>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using Cycle = std::function<void()>;

// The simulated laptop's time, one second a cycle, read on the hardware's thread.
std::atomic<std::chrono::milliseconds> laptopTime{std::chrono::milliseconds(0)};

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
        std::make_unique<SimulatedG15>([] { return laptopTime.load(); }, 5515)));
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
        auto* quorvent = new Quorvent_GUI(thermal, Quorvent_GUI::wallClock, &settings);
        quorvent->setStyleSheet(appStyleSheet());
        window.reset(quorvent);
        if (option == "--custom" || option == "--curves")
            quorvent->findChildren<QRadioButton*>().at(2)->click();
        cycle = [quorvent] { quorvent->updateOutput(); };
    }
    waitUntilShown(*window);
    if (what == "startup")
        std::_Exit(0);

    const auto [rssBefore, privateBefore] = memoryKb();
    runCycles(cycle, count);
    if (what == "memory") {
        const auto [rssAfter, privateAfter] = memoryKb();
        std::printf("%s after %d cycles: RSS %ld -> %ld kB, private %ld -> %ld kB\n",
                    bare ? "bare window" : "quorvent", count, rssBefore, rssAfter, privateBefore,
                    privateAfter);
    }
    std::fflush(stdout);
    std::_Exit(0);
}
