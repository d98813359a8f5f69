#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Calls a callback every so many milliseconds once started. The timer belongs to `parent`.
class QPeriodic {
public:
    QPeriodic(QObject* parent, int periodMs, std::function<void()> callback);

    void start() { _tmr->start(); }
    void stop() { _tmr->stop(); }

private:
    QTimer* _tmr;
};
