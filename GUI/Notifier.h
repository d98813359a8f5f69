#pragma once

#include "DesktopNotifications.h"
#include "TrayPresence.h"

#include <QObject>
#include <QString>

#include <functional>

// Gets what the user should hear of in front of them, however the desktop allows: the tray's
// message where the tray shows messages, else the desktop's notification service, else the
// window itself (its line, and the window brought forward).
class Notifier : public QObject {
    Q_OBJECT

public:
    // `inWindow` shows a notification in the window and brings it forward.
    Notifier(TrayPresence& tray, std::function<void(const QString& line)> inWindow,
             QObject* parent);

    void notify(const QString& title, const QString& text);

private:
    TrayPresence& _tray;
    DesktopNotifications* _desktop;
    std::function<void(const QString& line)> _inWindow;
};
