// Renders the pictures of the widgets for the README: a GPU panel with a reading, as the window
// styles it, the tray icon enlarged, and the history window after an hour of the simulated laptop
// and a few minutes after a start, each with a fail-safe trip in it, and a GPU fan's editor on its
// ceiling after a quarter of an hour of everyday work. Run it on a real display (Xvfb):
// scripts/screenshots.sh.
#include "AppStyle.h"
#include "FanCurveEditor.h"
#include "HistoryWindow.h"
#include "QGageTrayIcon.h"
#include "SimulatedG15.h"
#include "ThermalController.h"
#include "ThermalUnitWidget.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int TRAY_ZOOM = 8;

void saveTrayIcons(const QDir& out) {
    // Each value in both lines: above by the GPU's limits, below by the CPU's.
    const Reading samples[] = {20, 77, 85, 100, 120, std::nullopt};
    constexpr int count = std::size(samples);
    QPixmap strip(count * 16 + (count - 1) * 4, 16);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    int x = 0;
    for (const Reading& value : samples) {
        QGageTrayIcon icon({{{72, 85}, {85, 95}}});
        icon.update(value, value);
        painter.drawPixmap(x, 0, icon);
        x += 16 + 4;
    }
    painter.end();
    strip.scaled(strip.size() * TRAY_ZOOM, Qt::KeepAspectRatio, Qt::FastTransformation)
        .save(out.filePath("tray-icon.png"));
}

// When things happen in a recording, in simulated seconds from its start.
struct Schedule {
    int seconds;
    // A full load in Custom with quiet fans from here, until the fail-safe trips; or, with a
    // ceiling, the everyday work going on in Custom with the GPU fan holding it.
    int customAt;
    // Back to Balanced by hand.
    int balancedAt;
    int gpuCeiling = 0;
};

// An hour of the simulated laptop: 20 minutes of office work in Balanced, the full load in Custom,
// Balanced again after 45 minutes.
constexpr Schedule AN_HOUR{3600, 20 * 60, 45 * 60};
// The first four minutes after a start, the same in short.
constexpr Schedule AFTER_A_START{240, 60, 210};
// A quarter of an hour in Custom, the GPU fan on a ceiling of 72 °C.
constexpr Schedule UNDER_A_CEILING{900, 1, 901, 72};

// The simulated laptop, one cycle a simulated second, as the window records it.
void record(History& history, const Schedule& schedule) {
    using namespace std::chrono_literals;
    // 2026-12-15 21:00:00 UTC
    std::chrono::milliseconds now{1797368400000};
    auto* laptop = new SimulatedG15([&now] { return now; }, 5515);
    AWCCThermal thermal(std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(laptop)));
    ThermalController controller(
        thermal, [&now] { return now; }, nullptr);
    QObject::connect(&controller, &ThermalController::readingsTaken,
                     [&](const ThermalController::Readings& readings) {
                         history.record(now, {readings.gpuTemp, readings.gpuRpm, readings.cpuTemp,
                                              readings.cpuRpm});
                     });
    QObject::connect(&controller, &ThermalController::modeShown, [&](const QString& mode) {
        history.mark(now, History::EventKind::ModeChange,
                     "Mode: " + ThermalController::shownName(mode));
    });
    QObject::connect(&controller, &ThermalController::failsafeTripped, [&](const QString& reason) {
        history.mark(now, History::EventKind::Failsafe, "Fail-safe: " + reason);
    });
    laptop->setWorkload(Workload::Profile::Everyday);
    controller.start();
    controller.stop(); // the cycles run here, in simulated time
    for (int second = 1; second <= schedule.seconds; ++second) {
        now += 1s;
        if (second == schedule.customAt && schedule.gpuCeiling) {
            FanSetup ceiling;
            ceiling.control = FanSetup::Control::Ceiling;
            ceiling.ceiling = schedule.gpuCeiling;
            controller.setFanSetup(AWCCThermal::GPUFanIdx, ceiling);
            controller.choose(ThermalController::ThermalMode::Custom);
        } else if (second == schedule.customAt) {
            laptop->setWorkload(Workload::Profile::Stress);
            controller.setSliderBoosts(10, 10);
            controller.choose(ThermalController::ThermalMode::Custom);
        }
        if (second == schedule.balancedAt)
            controller.choose(ThermalController::ThermalMode::Balanced);
        controller.runCycle();
    }
    controller.release();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? argv[1] : ".");

    QWidget window;
    window.setFixedWidth(300);
    auto* row = new QHBoxLayout(&window);
    auto* gpu = new ThermalUnitWidget(nullptr, "GPU", {0, 95}, std::make_pair(72, 85), {0, 5500},
                                      {120, 20});
    row->addWidget(gpu);
    window.setStyleSheet(appStyleSheet());
    gpu->setTemp(78);
    gpu->setFanRPM(4300);
    gpu->setSpeedSlider(80);
    window.show();

    History history;
    record(history, AN_HOUR);
    HistoryWindow historyWindow(history);
    History afterAStart;
    record(afterAStart, AFTER_A_START);
    HistoryWindow startWindow(afterAStart);
    History underACeiling;
    record(underACeiling, UNDER_A_CEILING);
    FanSetup ceiling;
    ceiling.control = FanSetup::Control::Ceiling;
    ceiling.ceiling = UNDER_A_CEILING.gpuCeiling;
    FanCurveEditor editor("GPU", ceiling, &underACeiling);
    editor.setStyleSheet(appStyleSheet());
    editor.show();
    for (HistoryWindow* shown : {&historyWindow, &startWindow}) {
        shown->setStyleSheet(appStyleSheet());
        shown->resize(760, 420);
        shown->show();
    }

    QTimer::singleShot(500, [&] {
        window.screen()->grabWindow(window.winId()).save(out.filePath("panel.png"));
        saveTrayIcons(out);
        // Drawn by itself: on the screen the desktop's tray may cover a corner of it.
        historyWindow.grab().save(out.filePath("history-window.png"));
        startWindow.grab().save(out.filePath("history-start.png"));
        editor.grab().save(out.filePath("ceiling-editor.png"));
        app.quit();
    });
    return app.exec();
}
