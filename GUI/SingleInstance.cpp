#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <stdexcept>

namespace {

constexpr int CALL_UP_TIMEOUT_MS = 2000;

QString userName() {
    const QString name = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return name.isEmpty() ? QStringLiteral("user") : name;
}

// Where the lock lies, without its ending. Every user's temporary folder may differ; the
// machine-wide lock's must not.
QString lockBase(const QString& name, bool sharedByAllUsers) {
    if (!sharedByAllUsers)
        return QDir(QDir::tempPath()).filePath(name + '-' + userName());
#ifdef Q_OS_WIN
    return QDir(qEnvironmentVariable("ProgramData", QDir::tempPath())).filePath(name);
#else
    return QDir("/tmp").filePath(name);
#endif
}

// A Windows pipe name is machine-wide already; a Unix socket lies beside the lock.
QString serverName(const QString& lockBase) {
#ifdef Q_OS_WIN
    return QFileInfo(lockBase).fileName();
#else
    return lockBase + ".socket";
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString& name, bool sharedByAllUsers, QObject* parent)
    : QObject(parent), _serverName(serverName(lockBase(name, sharedByAllUsers))),
      _sharedByAllUsers(sharedByAllUsers), _lock(lockBase(name, sharedByAllUsers) + ".lock") {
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
