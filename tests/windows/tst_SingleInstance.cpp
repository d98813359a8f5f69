// One controller per laptop on Windows, against what another program makes first under the names
// that Quorvent uses: the machine's lock, and the pipe that a later start calls the window up on.
// The names are taken by HoldName, a program of their own; a lock that another instance holds is
// held on another thread, since a thread may take a mutex it owns again.
#include "InstanceLock.h"
#include "SingleInstance.h"
#include "StdoutCapture.h"
#include "Windows/MachineNamespace.h"
#include "Windows/ObjectAccess.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <windows.h>

#include <sddl.h>

#include <memory>

namespace {

// Not the program's own name, which a run of it may hold.
QString testName() {
    return "tst_SingleInstance-" + QString::number(QCoreApplication::applicationPid());
}

// Wine has no private namespaces: its CreateBoundaryDescriptorW is a stub.
bool hasPrivateNamespaces() {
    return MachineNamespace(MachineNamespace::Use::OpenOnly).isPrivate();
}

QString thisUsersSid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    BYTE user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    DWORD size = sizeof user;
    GetTokenInformation(token, TokenUser, user, size, &size);
    CloseHandle(token);
    wchar_t* text = nullptr;
    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &text);
    const QString sid = QString::fromWCharArray(text);
    LocalFree(text);
    return sid;
}

// A user of no account here.
const QString ANOTHER_USER = "S-1-5-21-1-2-3-1001";

// HoldName holding a mutex or a pipe for as long as this lives.
class Squatter {
public:
    enum class Start { Holding, OwnerRefused, Failed };

    Start start(const QString& kind, const QString& name, const QString& access) {
        QStringList arguments{kind, name};
        if (!access.isEmpty())
            arguments << access;
        _process.start(QCoreApplication::applicationDirPath() + "/HoldName", arguments);
        if (_process.waitForReadyRead(30000) && _process.readAllStandardOutput().startsWith("held"))
            return Start::Holding;
        _process.waitForFinished(10000);
        return _process.exitCode() == 3 ? Start::OwnerRefused : Start::Failed;
    }
    QString errors() { return QString::fromLocal8Bit(_process.readAllStandardError()); }
    ~Squatter() {
        _process.closeWriteChannel();
        _process.waitForFinished(10000);
    }

private:
    QProcess _process;
};

// Runs `work` to its end on a thread of its own.
template <typename Work> void onAnotherThread(Work work) {
    const std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    thread->wait();
}

// What a later start of this user's makes of the lock of `name`, held on another thread.
struct LaterStart {
    bool claimed = false;
    bool callUpInTheWay = false;
    QString said;
};

LaterStart laterStart(const QString& name) {
    LaterStart start;
    onAnotherThread([&] {
        SingleInstance later(name, "Local\\");
        start.claimed = later.claim();
        start.callUpInTheWay = later.callUpInTheWay();
        start.said = later.runningInstance();
    });
    return start;
}

QString pipeOf(const QString& name) {
    return "\\\\.\\pipe\\" +
           QString::fromStdString(InstanceLock("Local\\", name.toStdString()).serverName());
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void theMachinesLockKeepsToOneInstance_data();
    void theMachinesLockKeepsToOneInstance();
    void aMutexThatQuorventDidNotMakeIsNamed_data();
    void aMutexThatQuorventDidNotMakeIsNamed();
    void aCallUpReachesOnlyQuorventsOwnPipe_data();
    void aCallUpReachesOnlyQuorventsOwnPipe();
    void aPipeInTheWayIsNamedAndNotListenedOn();
};

void TestSingleInstance::theMachinesLockKeepsToOneInstance_data() {
    QTest::addColumn<bool>("inPrivateNamespace");
    QTest::newRow("in the administrators' private namespace") << true;
    QTest::newRow("in Global\\, where the system has no private namespaces") << false;
}

void TestSingleInstance::theMachinesLockKeepsToOneInstance() {
    QFETCH(bool, inPrivateNamespace);
    if (inPrivateNamespace != hasPrivateNamespaces())
        QSKIP(inPrivateNamespace ? "this system has no private namespaces (Wine's "
                                   "CreateBoundaryDescriptorW is a stub)"
                                 : "the machine's lock lies in a private namespace here");
    const std::string name = testName().toStdString();
    InstanceLock first("Global\\", name);
    QVERIFY(first.tryTake());

    bool secondTook = true;
    onAnotherThread([&] { secondTook = InstanceLock("Global\\", name).tryTake(); });

    QVERIFY(!secondTook);
    // Where it lies: in Global\ only without a private namespace, and then with Quorvent's access.
    const std::wstring global = L"Global\\" + QString::fromStdString(name).toStdWString();
    HANDLE found = OpenMutexW(SYNCHRONIZE | READ_CONTROL, FALSE, global.c_str());
    const DWORD error = GetLastError();
    if (inPrivateNamespace) {
        QVERIFY(!found);
        QCOMPARE(error, DWORD(ERROR_FILE_NOT_FOUND));
        return;
    }
    QVERIFY2(found, qPrintable(QString::number(error)));
    QCOMPARE(QString::fromStdString(distrust(found)), QString());
    CloseHandle(found);
}

void TestSingleInstance::aMutexThatQuorventDidNotMakeIsNamed_data() {
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("said");
    const QString notMade = "is a mutex that Quorvent did not make: it is ";
    QTest::newRow("the system's default access, which under Wine is none")
        << "" << notMade + "owned by nobody, open to everyone (it has no access list)";
    QTest::newRow("the administrators', open to everyone")
        << "O:BAD:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;WD)" << notMade + "open to Everyone";
    QTest::newRow("another user's, open to everyone")
        << "O:" + ANOTHER_USER + "D:(A;;GA;;;WD)"
        << notMade + "owned by " + ANOTHER_USER + ", open to Everyone";
    QTest::newRow("another user's, shut to everyone else")
        << "O:" + ANOTHER_USER + "D:(A;;GA;;;" + ANOTHER_USER + ")"
        << "is a mutex that this Quorvent may not use: Quorvent did not make it, or this "
           "Quorvent runs without the administrators' rights";
}

// Made first by another program, the lock's name in Global\ is never taken for a running Quorvent.
void TestSingleInstance::aMutexThatQuorventDidNotMakeIsNamed() {
    QFETCH(QString, access);
    QFETCH(QString, said);
    const QString name = testName();
    Squatter squatter;
    const Squatter::Start started = squatter.start("mutex", "Global\\" + name, access);
    if (started == Squatter::Start::OwnerRefused)
        QSKIP("this system lets no program give an object another owner than itself");
    QVERIFY2(started == Squatter::Start::Holding, qPrintable(squatter.errors()));
    InstanceLock lock("Global\\", name.toStdString());

    QString taking;
    try {
        taking = lock.tryTake() ? "taken" : "held";
    } catch (const InstanceLock::Untrusted& failure) {
        taking = failure.what();
    }

    // In the administrators' namespace the lock is out of reach of what is in Global\.
    if (hasPrivateNamespaces())
        QCOMPARE(taking, "taken");
    else
        QCOMPARE(taking, "Global\\" + name + " " + said);
}

void TestSingleInstance::aCallUpReachesOnlyQuorventsOwnPipe_data() {
    QTest::addColumn<QString>("pipeAccess");
    QTest::addColumn<QString>("described");
    QTest::newRow("the running instance's own") << ""
                                                << "";
    QTest::newRow("this user's, open to everyone")
        << "O:" + thisUsersSid() + "D:(A;;FA;;;" + thisUsersSid() + ")(A;;FA;;;WD)"
        << "open to Everyone";
    QTest::newRow("another user's") << "O:" + ANOTHER_USER + "D:(A;;FA;;;WD)"
                                    << "owned by " + ANOTHER_USER + ", open to Everyone";
}

// A later start calls the running instance up on its pipe. A pipe that another program made
// under that name first is named, and never taken for the window shown.
void TestSingleInstance::aCallUpReachesOnlyQuorventsOwnPipe() {
    QFETCH(QString, pipeAccess);
    QFETCH(QString, described);
    const QString name = testName();
    Squatter squatter;
    std::unique_ptr<SingleInstance> running;
    std::unique_ptr<InstanceLock> lock;
    if (pipeAccess.isEmpty()) {
        running = std::make_unique<SingleInstance>(name, "Local\\");
        QVERIFY(running->claim());
    } else {
        const Squatter::Start started = squatter.start("pipe", pipeOf(name), pipeAccess);
        if (started == Squatter::Start::OwnerRefused)
            QSKIP("this system lets no program give an object another owner than itself");
        QVERIFY2(started == Squatter::Start::Holding, qPrintable(squatter.errors()));
        lock = std::make_unique<InstanceLock>("Local\\", name.toStdString());
        QVERIFY(lock->tryTake());
    }

    const LaterStart later = laterStart(name);

    QVERIFY(!later.claimed);
    if (running) {
        QVERIFY(!later.callUpInTheWay);
        QVERIFY2(later.said.startsWith("Quorvent is already running") &&
                     later.said.endsWith(": its window is shown instead"),
                 qPrintable(later.said));
        QSignalSpy shown(running.get(), &SingleInstance::showRequested);
        QVERIFY(shown.wait(5000));
        return;
    }
    QVERIFY(later.callUpInTheWay);
    QCOMPARE(later.said, "Quorvent is running, but " + pipeOf(name) +
                             ", where its window is called up, was not made by Quorvent: it is " +
                             described);
}

void TestSingleInstance::aPipeInTheWayIsNamedAndNotListenedOn() {
    const QString name = testName();
    Squatter squatter;
    QVERIFY2(squatter.start("pipe", pipeOf(name), "O:" + thisUsersSid() + "D:(A;;FA;;;WD)") ==
                 Squatter::Start::Holding,
             qPrintable(squatter.errors()));
    SingleInstance instance(name, "Local\\");
    const StdoutCapture errors(std::cerr);

    QVERIFY(instance.claim());

    QCOMPARE(QString::fromStdString(errors.text()),
             "Quorvent: not listening for later starts: " + pipeOf(name) +
                 " is in the way, a pipe that another program made\n");
}

QTEST_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
