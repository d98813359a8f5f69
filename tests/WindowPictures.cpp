// Pictures of the main window on the simulated laptop, on Qt's offscreen platform, for comparing
// the look of two builds pixel by pixel (scripts/compare-window-pictures.sh):
//   WindowPictures shoot DIR          writes DIR/<state>.png for each state of the window, and
//                                     DIR/<state>-afresh.png, the window drawn afresh
//   WindowPictures compare DIR1 DIR2  names the pixels that differ; exit status 1 if any do
// Each picture is what the window's backing store holds after a few reading cycles, painted
// pass by pass as the program paints it, with the laptop's and the window's clocks fixed, so
// that the same build draws the same pixels on every run.
#include "AWCCThermal.h"
#include "AppStyle.h"
#include "Quorvent_GUI.h"
#include "SimulatedG15.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;

// 2027-01-01 00:00 UTC.
constexpr std::chrono::milliseconds WINDOW_EPOCH{1'798'761'600'000};
constexpr int CYCLES = 5;

struct State {
    const char* name;
    // Done to the window and the laptop once the window is shown.
    std::function<void(Quorvent_GUI&, SimulatedG15&)> enter;
};

void clickMode(Quorvent_GUI& window, int index) {
    window.findChildren<QRadioButton*>().at(index)->click();
}

const State STATES[] = {
    {"balanced", [](Quorvent_GUI&, SimulatedG15&) {}},
    {"g-mode", [](Quorvent_GUI& window, SimulatedG15&) { clickMode(window, 1); }},
    {"custom", [](Quorvent_GUI& window, SimulatedG15&) { clickMode(window, 2); }},
    // The GPU's sensor gives no reading: the fail-safe trips to G mode.
    {"failsafe",
     [](Quorvent_GUI&, SimulatedG15& laptop) {
         laptop.setSensorFailing(SimulatedG15::GPU_SENSOR_ID, true);
     }},
};

void waitUntilShown(QWidget& window) {
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

void runCycle(Quorvent_GUI& window) {
    bool shown = false;
    const QMetaObject::Connection watch =
        QObject::connect(&window, &Quorvent_GUI::cycleShown, [&shown] { shown = true; });
    window.updateOutput();
    while (!shown)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(watch);
    QCoreApplication::processEvents();
}

// Prints how many pixels differ and the rectangle around them; whether any do.
bool reportDifference(const QString& name, const QImage& first, const QImage& second) {
    if (first.size() != second.size()) {
        std::printf("%s: sizes differ\n", qPrintable(name));
        return true;
    }
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    QRect around;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++count;
                around |= QRect(x, y, 1, 1);
            }
        }
    }
    if (count == 0)
        std::printf("%s: identical (%dx%d)\n", qPrintable(name), a.width(), a.height());
    else
        std::printf("%s: %d pixels differ, within %dx%d at (%d, %d)\n", qPrintable(name), count,
                    around.width(), around.height(), around.x(), around.y());
    return count > 0;
}

// The window as it is on screen, painted pass by pass, and drawn afresh at the end.
struct Pictures {
    QImage onScreen;
    QImage afresh;
};

Pictures shoot(const State& state) {
    // The laptop's time goes on a second a cycle; read on the hardware's thread.
    static std::atomic<std::chrono::milliseconds> laptopTime;
    laptopTime = 600s;
    QTemporaryDir settingsFolder;
    QSettings settings(settingsFolder.filePath("pictures.conf"), QSettings::IniFormat);
    auto* laptop = new SimulatedG15([] { return laptopTime.load(); }, 5515);
    AWCCThermal thermal(std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(laptop)));
    Quorvent_GUI window(
        thermal, [] { return WINDOW_EPOCH + laptopTime.load(); }, &settings);
    window.setStyleSheet(appStyleSheet());
    waitUntilShown(window);
    state.enter(window, *laptop);
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        laptopTime = laptopTime.load() + 1s;
        runCycle(window);
    }
    const Pictures pictures{window.screen()->grabWindow(window.winId()).toImage(),
                            window.grab().toImage()};
    // A pixel left behind by a paint that did not come shows here.
    reportDifference(QString(state.name) + " on screen, against the window drawn afresh",
                     pictures.onScreen, pictures.afresh);
    window.releaseHardware(Quorvent_GUI::Farewell::Unattended);
    return pictures;
}

int shootAll(const QDir& out) {
    for (const State& state : STATES) {
        const Pictures pictures = shoot(state);
        pictures.onScreen.save(out.filePath(QString(state.name) + ".png"));
        pictures.afresh.save(out.filePath(QString(state.name) + "-afresh.png"));
    }
    return 0;
}

int compareAll(const QDir& first, const QDir& second) {
    bool anyDiffers = false;
    for (const State& state : STATES) {
        for (const char* drawn : {"", "-afresh"}) {
            const QString name = QString(state.name) + drawn + ".png";
            const QImage a(first.filePath(name));
            const QImage b(second.filePath(name));
            if (a.isNull() || b.isNull()) {
                std::printf("%s: missing\n", qPrintable(name));
                anyDiffers = true;
                continue;
            }
            anyDiffers |= reportDifference(name, a, b);
        }
    }
    return anyDiffers ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments[1] == "shoot")
        return shootAll(QDir(arguments[2]));
    if (arguments.size() == 4 && arguments[1] == "compare")
        return compareAll(QDir(arguments[2]), QDir(arguments[3]));
    std::fprintf(stderr, "usage: WindowPictures shoot DIR | compare DIR1 DIR2\n");
    return 2;
}
