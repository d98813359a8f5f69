/*
 * Hands work to a controller on its own thread through that thread's event queue, and waits a
 * bounded time for the answer. start() must come first, since the thread's event loop runs the
 * requests; stop() sends its own request before it ends that loop.
 */
#include "ControllerThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>

ControllerThread::ControllerThread(std::unique_ptr<ThermalController> controller, QObject& shower)
    : _controller(std::move(controller)), _shower(shower) {}

void ControllerThread::start() {
    _controller->moveToThread(&_thread);
    _thread.start();
}

bool ControllerThread::request(std::function<void(ThermalController&)> work) {
    // Shared with the request, which may outlive the wait.
    const auto taken = std::make_shared<QSemaphore>();
    // After a timeout the work stays queued and may still run, so it must not refer to the
    // caller's locals.
    QMetaObject::invokeMethod(
        _controller.get(),
        [controller = _controller.get(), work = std::move(work), taken] {
            work(*controller);
            taken->release();
        },
        Qt::QueuedConnection);
    const bool answered = taken->tryAcquire(1, static_cast<int>(ANSWER_WAIT.count()));
    QCoreApplication::sendPostedEvents(&_shower, QEvent::MetaCall);
    return answered;
}

bool ControllerThread::stop() {
    if (_thread.isFinished())
        return !_controller->requestsHanging();
    if (!request([](ThermalController& controller) { controller.stop(); }))
        return false;
    _thread.quit();
    // One deadline covers both waits below: time spent on the thread is gone for the hanging
    // requests.
    const QDeadlineTimer patience(ANSWER_WAIT.count());
    if (!_thread.wait(patience))
        return false;
    // A request that hangs may yet come back.
    while (_controller->requestsHanging() && !patience.hasExpired())
        QThread::msleep(10);
    return !_controller->requestsHanging();
}
