#include "DesktopNotifications.h"

DesktopNotifications::DesktopNotifications(QObject* parent) : QObject(parent) {}

void DesktopNotifications::send(const QString& title, const QString& text) {
    // Windows notifies through the tray's balloons, and nothing else of its own without a tray.
    emit failed(title, text, "Windows has no notification service besides the tray");
}
