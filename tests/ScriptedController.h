#pragma once

#include "ScriptedWmiInstance.h"
#include "StdoutCapture.h"
#include "ThermalController.h"
#include "VendorRequests.h"

#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// The controller over a scripted laptop, fan 50 (CPU, sensor 1) and fan 51 (GPU, sensor 6) at
// 60 °C, which takes every setting; `script` shapes the laptop further before the controller
// starts in Balanced. The test runs the cycles itself.
struct ScriptedController {
    using Call = ScriptedWmiInstance::Call;

    explicit ScriptedController(const std::function<void(ScriptedWmiInstance&)>& script = {})
        : instance(new ScriptedWmiInstance) {
        instance->addFan(50, {1});
        instance->addFan(51, {6});
        instance->setTemperature(1, 60);
        instance->setTemperature(6, 60);
        instance->acceptAllControl();
        if (script)
            script(*instance);
        thermal = std::make_unique<AWCCThermal>(
            std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(instance)));
        controller = std::make_unique<ThermalController>(
            *thermal, [] { return std::chrono::milliseconds(0); }, nullptr);
        controller->start();
        controller->stop();
    }
    // A request let go of still runs on its own thread for a while: the laptop it asks may only
    // go once it has come back.
    ~ScriptedController() {
        instance->letGo();
        QDeadlineTimer patience(30000);
        while (controller->requestsHanging() && !patience.hasExpired())
            QThread::msleep(10);
    }
    ScriptedController(const ScriptedController&) = delete;
    ScriptedController& operator=(const ScriptedController&) = delete;

    std::vector<Call> controlCallsSince(std::size_t first) const {
        std::vector<Call> control;
        const std::vector<Call> calls = instance->callsSoFar();
        for (std::size_t call = first; call < calls.size(); ++call) {
            if (calls[call].method == VendorRequests::CONTROL)
                control.push_back(calls[call]);
        }
        return control;
    }
    QString log() const { return QString::fromStdString(capture.text()); }

    const StdoutCapture capture;
    ScriptedWmiInstance* instance; // owned through the facade
    std::unique_ptr<AWCCThermal> thermal;
    std::unique_ptr<ThermalController> controller;
};
