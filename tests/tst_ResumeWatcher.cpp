// logind's PrepareForSleep as the program hears it, from a private bus that stands in for the
// system bus: true before the machine sleeps, false once it has woken.
#include "ResumeWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

const QString LOGIND = "org.freedesktop.login1";
const QString MANAGER_PATH = "/org/freedesktop/login1";
const QString MANAGER = "org.freedesktop.login1.Manager";
const QString MARKER = "org.quorvent.Test";

} // namespace

class TestResumeWatcher : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void onlyTheWakingUpIsAResume();

public slots:
    void marked() { ++_markers; }

private:
    // Sends PrepareForSleep(goingToSleep) as logind, then waits until the program's connection
    // has dispatched it: a marker signal sent after it arrives there after it.
    void logindSays(bool goingToSleep);

    QProcess _bus;
    std::optional<QDBusConnection> _logind;
    int _markers = 0;
};

void TestResumeWatcher::initTestCase() {
    _bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1",
                               "--address=unix:tmpdir=" + QDir::tempPath()});
    QVERIFY2(_bus.waitForReadyRead(10000), "dbus-daemon gave no address");
    const QString address = QString::fromUtf8(_bus.readLine()).trimmed();
    // Read on first use of the system bus, which is below.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    _logind = QDBusConnection::connectToBus(address, "logind");
    QVERIFY(_logind->isConnected());
    QVERIFY(_logind->registerService(LOGIND));
    QVERIFY(QDBusConnection::systemBus().connect({}, "/", MARKER, "Marker", this, SLOT(marked())));
}

void TestResumeWatcher::cleanupTestCase() {
    _bus.kill();
    _bus.waitForFinished();
}

void TestResumeWatcher::logindSays(bool goingToSleep) {
    QDBusMessage sleep = QDBusMessage::createSignal(MANAGER_PATH, MANAGER, "PrepareForSleep");
    sleep << goingToSleep;
    QVERIFY(_logind->send(sleep));
    const int before = _markers;
    QVERIFY(_logind->send(QDBusMessage::createSignal("/", MARKER, "Marker")));
    QTRY_VERIFY_WITH_TIMEOUT(_markers > before, 10000);
}

void TestResumeWatcher::onlyTheWakingUpIsAResume() {
    ResumeWatcher watcher;
    QSignalSpy resumed(&watcher, &ResumeWatcher::resumed);

    logindSays(true);
    QCOMPARE(resumed.count(), 0);

    logindSays(false);
    QCOMPARE(resumed.count(), 1);
}

QTEST_GUILESS_MAIN(TestResumeWatcher)
#include "tst_ResumeWatcher.moc"
