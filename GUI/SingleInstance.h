#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// One controller per piece of hardware. The first instance holds a lock file and listens on a
// local socket; a later one finds the lock held and calls the first up through that socket.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `name` names the hardware; a lock shared by all users lies where every user finds it.
    SingleInstance(const QString& name, bool sharedByAllUsers, QObject* parent = nullptr);

    // Takes the lock, or, when another instance holds it, asks that one to show its window and
    // returns false. Throws std::runtime_error when the lock can be neither taken nor read.
    bool claim();

signals:
    // Another start of the program asked this one to show itself.
    void showRequested();

private:
    void callUpRunningInstance();
    void listen();

    QString _serverName;
    bool _sharedByAllUsers;
    QLockFile _lock;
    QLocalServer _server;
};
