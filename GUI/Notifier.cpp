#include "Notifier.h"

#include <QTime>

#include <iostream>

Notifier::Notifier(TrayPresence& tray, std::function<void(const QString& line)> inWindow,
                   QObject* parent)
    : QObject(parent), _tray(tray), _desktop(new DesktopNotifications(this)),
      _inWindow(std::move(inWindow)) {
    // Queued: the window comes forward from the event loop, not from within whatever reading
    // cycle or start-up the notification came from.
    connect(
        _desktop, &DesktopNotifications::failed, this,
        [this](const QString& title, const QString& text, const QString& why) {
            std::cerr << "The desktop shows no notification (" << why.toStdString()
                      << "): the window says it" << std::endl;
            _inWindow(QTime::currentTime().toString("HH:mm") + " " + title + ": " + text);
        },
        Qt::QueuedConnection);
}

void Notifier::notify(const QString& title, const QString& text) {
    if (_tray.showsMessages())
        _tray.showMessage(title, text);
    else
        _desktop->send(title, text);
}
