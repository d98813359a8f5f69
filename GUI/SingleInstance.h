#pragma once

#include "InstanceLock.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <filesystem>

class QLocalSocket;

// One controller per piece of hardware. The first instance holds the lock and listens for later
// starts of the same user, which call it up to show its window; a later start of another user
// only learns who holds the hardware.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // At most this often a call-up shows the window, however many arrive.
    static constexpr int SHOW_INTERVAL_MS = 1000;
    // A caller says nothing and hangs up; one that talks or lingers is dropped.
    static constexpr int CALLER_PATIENCE_MS = 2000;
    static constexpr int MAX_CALLERS = 8;

    // `name` names the hardware; its lock lies in `place` (see instanceLockPlace()).
    SingleInstance(const QString& name, const std::filesystem::path& place,
                   QObject* parent = nullptr);

    // Takes the lock and listens for call-ups: true. When another instance holds it, calls that
    // one up if it is this user's and returns false; runningInstance() then says what happened.
    // Throws InstanceLock::Untrusted when the lock or its place cannot be trusted.
    bool claim();
    // For a start that found the hardware held: who holds it, and whether its window was shown.
    QString runningInstance() const { return _runningInstance; }
    // Whether that instance is another user's, whose window this start cannot show.
    bool runsForAnotherUser() const { return _forAnotherUser; }
    // Whether what answered the call-up was not that instance but something of another user's,
    // made under the name it listens on; runningInstance() names it.
    bool callUpInTheWay() const { return _callUpInTheWay; }

signals:
    // A later start of the program asked this one to show itself.
    void showRequested();
    // Another program asked this one to close: on Windows quorvent-close, which the installer
    // runs (elsewhere a termination signal asks it).
    void closeRequested();

private:
    void listen();
    void watchCloseRequests();
    bool clearServerName();
    void answer(QLocalSocket* caller);
    void requestShow();
    void describeRunningInstance();

    InstanceLock _lock;
    QLocalServer _server;
    int _callers = 0;
    QElapsedTimer _sinceShown;
    QTimer _pendingShow;
    QString _runningInstance;
    bool _forAnotherUser = false;
    bool _callUpInTheWay = false;
};
