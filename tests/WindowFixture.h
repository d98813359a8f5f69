#pragma once

#include "QRadioButtonSet.h"
#include "Quorvent_GUI.h"
#include "ScriptedWmiInstance.h"
#include "StdoutCapture.h"
#include "VendorRequests.h"

#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

// The window over a scripted laptop, for the tests of what it shows and sends.
namespace WindowFixture {

using Call = ScriptedWmiInstance::Call;
using namespace VendorRequests;

// The laptop as the window sees it: fan 50 (CPU, sensor 1) and fan 51 (GPU, sensor 6) behind the
// real facade and wrapper, with only the WMI instance scripted.
struct Laptop {
    Laptop(Reading gpuTemp = 60, Reading cpuTemp = 70) : instance(new ScriptedWmiInstance) {
        instance->addFan(50, {1});
        instance->addFan(51, {6});
        instance->setRpm(50, 2300);
        instance->setRpm(51, 2100);
        instance->acceptAllControl();
        setTemps(gpuTemp, cpuTemp);
        thermal = std::make_unique<AWCCThermal>(
            std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(instance)));
        instance->clearCalls();
    }

    void setTemps(Reading gpuTemp, Reading cpuTemp) {
        instance->answer(INFO, GPU_TEMP, {gpuTemp.value_or(0xFFFFFFFF)});
        instance->answer(INFO, CPU_TEMP, {cpuTemp.value_or(0xFFFFFFFF)});
    }

    std::vector<Call> controlCalls() const {
        std::vector<Call> control;
        for (const Call& call : instance->callsSoFar()) {
            if (call.method == CONTROL)
                control.push_back(call);
        }
        return control;
    }

    int readingCycles() const {
        return static_cast<int>(std::ranges::count(instance->callsSoFar(), Call{INFO, GPU_TEMP}));
    }

    ScriptedWmiInstance* instance; // owned through the facade
    std::unique_ptr<AWCCThermal> thermal;
};

// Settings of the window's own, in a file that goes with the test.
struct Settings {
    Settings()
        : settings(std::make_unique<QSettings>(folder.filePath("quorvent.conf"),
                                               QSettings::IniFormat)) {}

    QTemporaryDir folder;
    std::unique_ptr<QSettings> settings;
};

// The window over a laptop, with what it writes to standard output from its construction on.
struct App {
    explicit App(Laptop& laptop, Quorvent_GUI::Clock clock = Quorvent_GUI::wallClock,
                 QSettings* settings = nullptr)
        : laptop(laptop), window(std::make_unique<Quorvent_GUI>(*laptop.thermal, clock, settings)) {
    }

    QString log() const { return QString::fromStdString(capture.text()); }
    QString checkedMode() { return *window->findChild<QRadioButtonSet*>()->getChecked(); }
    QRadioButton* modeButton(const QString& text) {
        for (QRadioButton* button : window->findChildren<QRadioButton*>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }
    ThermalUnitWidget* panel(int index) {
        return window->findChildren<ThermalUnitWidget*>().at(index);
    }
    QSlider* slider(int panelIndex) { return panel(panelIndex)->findChild<QSlider*>(); }
    QStringList labels() {
        QStringList texts;
        for (const QLabel* label : window->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }
    // Waits for the reading timer to run `cycles` more times, and for the window to show them.
    void waitForCycles(int cycles) {
        QSignalSpy shown(window.get(), &Quorvent_GUI::cycleShown);
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= cycles, 10000);
    }

    Laptop& laptop;
    StdoutCapture capture;
    std::unique_ptr<Quorvent_GUI> window;
};

constexpr int GPU = 0;
constexpr int CPU = 1;

} // namespace WindowFixture
