#include "SingleInstance.h"

#include <QDir>
#include <QLocalSocket>

#include <stdexcept>

namespace {

constexpr int CALL_UP_TIMEOUT_MS = 2000;

QString userName() {
    const QString name = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return name.isEmpty() ? QStringLiteral("user") : name;
}

// Every user's temporary folder may differ; the machine-wide lock must not.
QString lockFolder(bool sharedByAllUsers) {
    if (!sharedByAllUsers)
        return QDir::tempPath();
#ifdef Q_OS_WIN
    return qEnvironmentVariable("ProgramData", QDir::tempPath());
#else
    return QStringLiteral("/tmp");
#endif
}

QString lockName(const QString& name, bool sharedByAllUsers) {
    return sharedByAllUsers ? name : name + '-' + userName();
}

// A Windows pipe name is machine-wide already; a Unix socket lies beside the lock.
QString serverName(const QString& folder, const QString& name) {
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return name;
#else
    return QDir(folder).filePath(name + ".socket");
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString& name, bool sharedByAllUsers, QObject* parent)
    : QObject(parent),
      _serverName(serverName(lockFolder(sharedByAllUsers), lockName(name, sharedByAllUsers))),
      _sharedByAllUsers(sharedByAllUsers),
      _lock(
          QDir(lockFolder(sharedByAllUsers)).filePath(lockName(name, sharedByAllUsers) + ".lock")) {
    // The lock is held for as long as the program runs; only a dead holder makes it stale.
    _lock.setStaleLockTime(0);
}

bool SingleInstance::claim() {
    if (_lock.tryLock(0)) {
        listen();
        return true;
    }
    if (_lock.error() != QLockFile::LockFailedError)
        throw std::runtime_error("Cannot take the lock " + _lock.fileName().toStdString() +
                                 " that keeps to one Quorvent at a time");
    callUpRunningInstance();
    return false;
}

void SingleInstance::listen() {
    // A socket left behind by an instance that died would refuse the name.
    QLocalServer::removeServer(_serverName);
    _server.setSocketOptions(_sharedByAllUsers ? QLocalServer::WorldAccessOption
                                               : QLocalServer::UserAccessOption);
    // The connection itself is the request: nothing that is sent is read.
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = _server.nextPendingConnection()) {
            connection->deleteLater();
            emit showRequested();
        }
    });
    _server.listen(_serverName);
}

void SingleInstance::callUpRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(_serverName);
    if (socket.waitForConnected(CALL_UP_TIMEOUT_MS))
        socket.disconnectFromServer();
}
