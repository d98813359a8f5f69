#pragma once

#include <QObject>
#include <QString>

// The desktop's own notification service, for a desktop whose tray cannot show messages: on
// Linux org.freedesktop.Notifications on the session bus. Nothing waits for it: a service that is
// not there, refuses or does not answer in time is told through failed().
class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    explicit DesktopNotifications(QObject* parent);

    void send(const QString& title, const QString& text);

signals:
    void failed(const QString& title, const QString& text, const QString& why);
};
