#include "SingleInstance.h"

#include <QLocalSocket>
#include <QVariant>

#include <iostream>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include "Windows/ObjectAccess.h"

#include <QWinEventNotifier>

#include <windows.h>
#endif

namespace {

constexpr int CALL_UP_TIMEOUT_MS = 2000;

void say(const QString& line) {
    std::cerr << line.toStdString() << std::endl;
}

#ifdef Q_OS_UNIX
// Whether the caller at the other end of `caller` runs as this user.
bool isThisUser(const QLocalSocket& caller) {
    // The kernel fills these in for the connected peer, so the caller has no say in them. A failed
    // query counts as another user.
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    return ::getsockopt(static_cast<int>(caller.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                        &credentials, &size) == 0 &&
           credentials.uid == ::getuid();
}

QString userName(std::uint32_t uid) {
    const struct passwd* user = ::getpwuid(uid);
    // An account without an entry is named by its number, such as "uid 1001".
    return user ? QString::fromLocal8Bit(user->pw_name) : "uid " + QString::number(uid);
}

bool isOtherUser(const InstanceLock::Holder& holder) {
    return holder.uid && *holder.uid != ::getuid();
}

// The socket lies in a folder that only the users it is for may write.
std::string distrustServer(const QLocalSocket&) {
    return {};
}
#else
// The pipe's access list already lets this user alone connect.
bool isThisUser(const QLocalSocket&) {
    return true;
}

// Any user can make a pipe of any name that is free, and so be called up in place of the running
// instance: the pipe reached is believed only when it is this user's (or SYSTEM's, or the
// administrators') and open to nobody else, as the instance makes it.
std::string distrustServer(const QLocalSocket& socket) {
    return distrust(reinterpret_cast<HANDLE>(socket.socketDescriptor()), AlsoTrusted::ThisUser);
}

QString userName(std::uint32_t uid) {
    return "uid " + QString::number(uid);
}

bool isOtherUser(const InstanceLock::Holder&) {
    return false;
}
#endif

// The process at the other end of a connected call-up, where the platform tells it.
std::int64_t serverProcess([[maybe_unused]] const QLocalSocket& socket) {
#ifdef Q_OS_WIN
    ULONG pid = 0;
    if (GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(socket.socketDescriptor()), &pid))
        return pid;
#endif
    return 0;
}

QString processText(std::int64_t pid) {
    // The text brings its own leading space: 4321 gives " (process 4321)", while 0, for unknown,
    // adds nothing.
    return pid > 0 ? " (process " + QString::number(pid) + ")" : QString();
}

// The server's name as a person finds it.
QString shownServerName(const std::string& name) {
#ifdef Q_OS_WIN
    return "\\\\.\\pipe\\" + QString::fromStdString(name);
#else
    return QString::fromStdString(name);
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString& name, const std::filesystem::path& place,
                               QObject* parent)
    : QObject(parent), _lock(place, name.toStdString()) {
    _pendingShow.setSingleShot(true);
    connect(&_pendingShow, &QTimer::timeout, this, &SingleInstance::requestShow);
}

bool SingleInstance::claim() {
    if (_lock.tryTake()) {
        listen();
        watchCloseRequests();
        return true;
    }
    describeRunningInstance();
    return false;
}

void SingleInstance::describeRunningInstance() {
    const InstanceLock::Holder holder = _lock.holder();
    if (isOtherUser(holder)) {
        _forAnotherUser = true;
        _runningInstance = "Quorvent is already running for " + userName(*holder.uid) +
                           processText(holder.pid) + "; it controls the fans for the whole machine";
        return;
    }
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(_lock.serverName()));
    if (!socket.waitForConnected(CALL_UP_TIMEOUT_MS)) {
        _runningInstance = "Quorvent is already running" + processText(holder.pid);
        return;
    }
    const std::string why = distrustServer(socket);
    if (!why.empty()) {
        _callUpInTheWay = true;
        _runningInstance = "Quorvent is running, but " + shownServerName(_lock.serverName()) +
                           ", where its window is called up, was not made by Quorvent: it is " +
                           QString::fromStdString(why);
        return;
    }
    const std::int64_t pid = holder.pid > 0 ? holder.pid : serverProcess(socket);
    socket.disconnectFromServer();
    _runningInstance =
        "Quorvent is already running" + processText(pid) + ": its window is shown instead";
}

// The socket of an instance that died is in the way of the name; anything else there is left
// alone and named. A pipe goes with its server, so one there while this instance holds the lock is
// another program's.
bool SingleInstance::clearServerName() {
#ifdef Q_OS_WIN
    const QString pipe = shownServerName(_lock.serverName());
    if (!WaitNamedPipeW(reinterpret_cast<const wchar_t*>(pipe.utf16()), 1) &&
        GetLastError() == ERROR_FILE_NOT_FOUND)
        return true;
    say("Quorvent: not listening for later starts: " + pipe +
        " is in the way, a pipe that another program made");
    return false;
#else
    const std::string path = _lock.serverName();
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0)
        return true;
    if (!S_ISSOCK(status.st_mode) || (status.st_uid != 0 && status.st_uid != ::getuid())) {
        say(QString("Quorvent: not listening for later starts: %1 is in the way (mode %2, owner "
                    "uid %3); remove it")
                .arg(QString::fromStdString(path))
                .arg(status.st_mode & 0170777, 0, 8)
                .arg(status.st_uid));
        return false;
    }
    QLocalServer::removeServer(QString::fromStdString(_lock.serverName()));
    return true;
#endif
}

void SingleInstance::listen() {
    if (!clearServerName())
        return;
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* caller = _server.nextPendingConnection())
            answer(caller);
    });
    if (!_server.listen(QString::fromStdString(_lock.serverName())))
        say("Quorvent: not listening for later starts: " + _server.errorString());
}

void SingleInstance::watchCloseRequests() {
#ifdef Q_OS_WIN
    auto* requests = new QWinEventNotifier(reinterpret_cast<HANDLE>(_lock.closeRequest()), this);
    connect(requests, &QWinEventNotifier::activated, this, &SingleInstance::closeRequested);
#endif
}

// A call-up is a caller of this user who hangs up without a word.
void SingleInstance::answer(QLocalSocket* caller) {
    // Counted before the limit is tested, so with eight callers alive the ninth makes this 9 and
    // is dropped. The count falls when the socket object is destroyed, not when it disconnects.
    ++_callers;
    connect(caller, &QObject::destroyed, this, [this] { --_callers; });
    connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
    const auto drop = [caller] {
        // Marked before abort(), which can emit disconnected() at once; the handler below must not
        // take that for a call-up.
        caller->setProperty("dropped", true);
        caller->abort();
        caller->deleteLater();
    };
    if (_callers > MAX_CALLERS || !isThisUser(*caller)) {
        drop();
        return;
    }
    connect(caller, &QLocalSocket::readyRead, caller, drop);
    // With the caller as context, the timer does nothing once the socket is gone.
    QTimer::singleShot(CALLER_PATIENCE_MS, caller, drop);
    connect(caller, &QLocalSocket::disconnected, this, [this, caller] {
        if (!caller->property("dropped").toBool() && caller->bytesAvailable() == 0)
            requestShow();
    });
}

void SingleInstance::requestShow() {
    if (_pendingShow.isActive())
        return;
    // If the window was last asked for 300 ms ago, the timer runs for the remaining 700 ms and
    // then comes back here. Requests arriving meanwhile return above, so one showing answers them
    // all.
    if (_sinceShown.isValid() && _sinceShown.elapsed() < SHOW_INTERVAL_MS) {
        _pendingShow.start(SHOW_INTERVAL_MS - static_cast<int>(_sinceShown.elapsed()));
        return;
    }
    _sinceShown.start();
    emit showRequested();
}
