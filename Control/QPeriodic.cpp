/*
 * Runs the callback one full period after start(), and then repeatedly, until stop().
 */
#include "QPeriodic.h"

QPeriodic::QPeriodic(QObject* parent, int periodMs, std::function<void()> callback)
    : _tmr(new QTimer(parent)) {
    _tmr->setInterval(periodMs);
    _tmr->setSingleShot(false);
    QObject::connect(_tmr, &QTimer::timeout, _tmr, std::move(callback));
}
