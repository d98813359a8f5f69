#pragma once

#include "ThermalController.h"

#include <QObject>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

// The thermal controller on a thread of its own, so that hardware that hangs never holds up the
// window: the window hands it work and waits for it within ANSWER_WAIT.
class ControllerThread {
public:
    // How long the window waits for the controller's thread to take a request.
    static constexpr std::chrono::milliseconds ANSWER_WAIT{5000};

    // What the controller tells through its signals is shown by `shower`, on the window's thread.
    ControllerThread(std::unique_ptr<ThermalController> controller, QObject& shower);
    ControllerThread(const ControllerThread&) = delete;
    ControllerThread& operator=(const ControllerThread&) = delete;

    // To connect its signals to, before start().
    ThermalController& controller() { return *_controller; }
    // Moves the controller to its thread and starts the thread.
    void start();
    // Runs `work` on the controller's thread: whether it was done within ANSWER_WAIT. What the
    // controller told while it worked has reached the shower when this returns.
    bool request(std::function<void(ThermalController&)> work);
    // Stops the reading cycle and the thread, waiting at most ANSWER_WAIT: false when the hardware
    // holds on to it, or to a request it has left hanging.
    bool stop();

private:
    QThread _thread;
    std::unique_ptr<ThermalController> _controller;
    QObject& _shower;
};
