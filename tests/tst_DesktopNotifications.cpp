// The program on a desktop without a system tray, as some desktops are: what it has to tell goes
// to the desktop's notification service, here a recorder on a session bus of the test's own, or,
// with no service there, to the window, brought forward.
#include "DesktopProgram.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QVariantMap>

#include <optional>

namespace {

const QString SERVICE = "org.freedesktop.Notifications";
const QString PATH = "/org/freedesktop/Notifications";

} // namespace

// A notification service that records what it is asked to show.
class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString application;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QList<Shown> shown;

public slots:
    uint Notify(const QString& application, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int) {
        shown.append({application, summary, body, hints});
        return static_cast<uint>(shown.size());
    }
    QStringList GetCapabilities() { return {"body"}; }
};

class TestDesktopNotifications : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aTripReachesTheDesktopWithoutATray_data();
    void aTripReachesTheDesktopWithoutATray();

private:
    QProcess _bus;
    QString _address;
    std::optional<QDBusConnection> _desktop;
    NotificationRecorder _recorder;
};

void TestDesktopNotifications::initTestCase() {
    QVERIFY2(qgetenv("QUORVENT_DESKTOP_TRAY") == "none", "run on a desktop without a tray");
    _bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1",
                               "--address=unix:tmpdir=" + QDir::tempPath()});
    QVERIFY2(_bus.waitForReadyRead(10000), "dbus-daemon gave no address");
    _address = QString::fromUtf8(_bus.readLine()).trimmed();
    _desktop = QDBusConnection::connectToBus(_address, "desktop");
    QVERIFY(_desktop->isConnected());
    QVERIFY(_desktop->registerObject(PATH, &_recorder, QDBusConnection::ExportAllSlots));
}

void TestDesktopNotifications::cleanupTestCase() {
    _bus.kill();
    _bus.waitForFinished();
}

void TestDesktopNotifications::aTripReachesTheDesktopWithoutATray_data() {
    QTest::addColumn<bool>("serviceThere");
    QTest::newRow("a notification service") << true;
    QTest::newRow("none") << false;
}

void TestDesktopNotifications::aTripReachesTheDesktopWithoutATray() {
    QFETCH(bool, serviceThere);
    if (serviceThere)
        QVERIFY(_desktop->registerService(SERVICE));
    else
        QVERIFY(_desktop->unregisterService(SERVICE));
    _recorder.shown.clear();

    // The GPU's temperature cannot be read: the fail-safe trips at the first reading.
    Program program(QUORVENT_SCENARIO, "gpu-unreadable", {},
                    {{"DBUS_SESSION_BUS_ADDRESS", _address}});
    QVERIFY2(program.waitForOutput("Fail-safe tripped!\n"), qPrintable(program.err()));

    if (serviceThere) {
        QTRY_COMPARE_WITH_TIMEOUT(_recorder.shown.size(), 1, PATIENCE_MS);
        const NotificationRecorder::Shown& shown = _recorder.shown.first();
        QCOMPARE(shown.summary, "Fail-safe tripped");
        QCOMPARE(shown.body,
                 "GPU temperature cannot be read: G mode is on, the fans run at maximum.");
        QCOMPARE(shown.hints.value("urgency").toInt(), 2);
        QVERIFY(!program.err().contains("The desktop shows no notification"));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(program.err().contains("The desktop shows no notification"),
                                 PATIENCE_MS);
        QVERIFY(_recorder.shown.isEmpty());
    }
    // Either way the window is there to say it.
    QVERIFY(!waitForWindow(MAIN_WINDOW).isEmpty());

    sendSignal(program, "SIGTERM");
    QVERIFY(program.waitForExit());
    QVERIFY(program.err().contains(
        "Signal 15 received: the laptop was handed back to its firmware: Balanced"));
}

QTEST_GUILESS_MAIN(TestDesktopNotifications)
#include "tst_DesktopNotifications.moc"
