#include "DesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

// How long the service may take to answer; it may have to be started first.
constexpr int ANSWER_MS = 5000;
// Critical: a desktop keeps such a notification until it is dismissed.
constexpr uchar URGENCY_CRITICAL = 2;

} // namespace

DesktopNotifications::DesktopNotifications(QObject* parent) : QObject(parent) {}

void DesktopNotifications::send(const QString& title, const QString& text) {
    // Without a session bus's address libdbus would start a bus of its own for nobody to hear.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        emit failed(title, text, "there is no session bus");
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        emit failed(title, text, "the session bus cannot be reached");
        return;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                         "/org/freedesktop/Notifications",
                                                         "org.freedesktop.Notifications", "Notify");
    const QVariantMap hints{{"urgency", QVariant::fromValue(URGENCY_CRITICAL)},
                            {"desktop-entry", QCoreApplication::applicationName()}};
    // Application, replaced id, icon, summary, body, actions, hints, timeout (-1: the server's).
    notify << QCoreApplication::applicationName() << uint(0) << QString("dialog-warning") << title
           << text << QStringList() << hints << -1;
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(notify, ANSWER_MS), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this, title, text](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isError())
                    emit failed(title, text, reply.error().message());
                call->deleteLater();
            });
}
