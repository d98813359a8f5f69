// The program over a driver whose files hang, as a firmware or a driver that stops answering: the
// driver's files are served by blocking-fs (tests/BlockingSysfs), which holds the chosen files'
// reads or writes for as long as the test wants, and the program runs on a desktop of its own
// (tests/desktop-session.sh). What it must do: go on cooling with what still answers, and end on
// a signal without waiting for what does not.
//
// QUORVENT_STUCK_READ_MINUTES=N holds the GPU's temperature for N minutes instead of 20 seconds in
// aTemperatureThatHangsLeavesGModeAndTheEndDoesNotWaitForIt, printing the program's threads and
// memory every minute: tests/soak-stuck-read.sh runs it so.
#include "BlockingSysfs.h"
#include "DesktopProgram.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <csignal>

namespace {

// "A few seconds" for the program to act on what hangs: its requests are given 2 s each.
constexpr int ACTS_WITHIN_MS = 15000;
// The bound from a termination signal to the process's end.
constexpr int ENDS_WITHIN_MS = 10000;

QMap<QString, QString> over(const BlockingSysfs& driver) {
    return {{"QUORVENT_SYSFS_ROOT", QString::fromStdString(driver.served().root().string())}};
}

// The CPU fan's boost and the GPU fan's as the driver holds them: "60/60".
QString boosts(const BlockingSysfs& driver) {
    return QString::fromStdString(FakeSysfs::read(driver.backing().cpuFan("boost")) + "/" +
                                  FakeSysfs::read(driver.backing().gpuFan("boost")));
}

QString profile(const BlockingSysfs& driver) {
    return QString::fromStdString(FakeSysfs::read(driver.backing().profile()));
}

QString lastLine(const QString& text) {
    return text.trimmed().section('\n', -1);
}

// What a line of the process's status file says, without its name: "12", "45320 kB".
QString statusOf(qint64 pid, const QString& name) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name.toLatin1() + ":"))
            return QString(line.mid(name.size() + 1)).simplified();
    }
    return "?";
}

// The memory the process has written and holds alone, in kB: its clean pages count as shared as
// soon as another process maps the same libraries.
qint64 privateMemoryOf(qint64 pid) {
    QFile rollup(QString("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    qint64 kilobytes = 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Private_Dirty:"))
            kilobytes += line.simplified().split(' ').value(1).toLongLong();
    }
    return kilobytes;
}

void printUsage(Program& program, qint64 elapsedMs) {
    const qint64 pid = program.process.processId();
    qInfo("after %lld min %lld s: %s threads, RSS %s, private dirty %lld kB", elapsedMs / 60000,
          elapsedMs % 60000 / 1000, qPrintable(statusOf(pid, "Threads")),
          qPrintable(statusOf(pid, "VmRSS")), privateMemoryOf(pid));
}

// How long the GPU's temperature is held before the program is ended.
int stuckReadMs() {
    const int minutes = qEnvironmentVariableIntValue("QUORVENT_STUCK_READ_MINUTES");
    return minutes > 0 ? minutes * 60000 : 20000;
}

// Lets the program run for `ms`, with its threads and memory printed at the start and every
// minute; false if it ends meanwhile.
bool keepsRunningWatchedFor(Program& program, int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        printUsage(program, elapsed.elapsed());
        const qint64 left = ms - elapsed.elapsed();
        if (left <= 0)
            return true;
        if (!program.keepsRunningFor(static_cast<int>(qMin<qint64>(left, 60000))))
            return false;
    }
}

// Whether the program shows its fatal box within `ms`; if not, it may have ended.
bool endsOrShowsABoxWithin(Program& program, int ms) {
    QDeadlineTimer deadline(ms);
    while (!program.err().contains("BOX Oh-oh|")) {
        if (program.process.waitForFinished(100) || deadline.hasExpired())
            return program.err().contains("BOX Oh-oh|");
    }
    return true;
}

// The signal's line, the process's last on standard error, says what the program left in force,
// and the driver's files must show it: Balanced, or both fans on maximum.
void verifyWhatWasLeft(Program& program, const BlockingSysfs& driver) {
    const QString last = lastLine(program.err());
    QVERIFY2(last.startsWith("Signal 15 received: "), qPrintable(program.err()));
    if (last.contains("handed back to its firmware: Balanced")) {
        QCOMPARE(profile(driver), "balanced");
        return;
    }
    QVERIFY2(last.contains("boosts 120/120"), qPrintable(last));
    QCOMPARE(boosts(driver), "120/120");
}

} // namespace

class TestStuckDriver : public QObject {
    Q_OBJECT

private slots:
    void aProfileThatHangsLeavesTheFansOnMaximum_data();
    void aProfileThatHangsLeavesTheFansOnMaximum();
    void aFanLabelThatHangsAtTheStartEndsTheProgramSayingWhy();
    void aTemperatureThatHangsLeavesGModeAndTheEndDoesNotWaitForIt();
};

void TestStuckDriver::aProfileThatHangsLeavesTheFansOnMaximum_data() {
    QTest::addColumn<bool>("writesHang");
    QTest::newRow("its reads hang") << false;
    QTest::newRow("its writes hang, its reads answer") << true;
}

// In Custom, the GPU at 90 °C: the fail-safe's G mode cannot be set through a profile that hangs,
// so both fans go to their maximum boost instead, and the program goes on.
void TestStuckDriver::aProfileThatHangsLeavesTheFansOnMaximum() {
    QFETCH(bool, writesHang);
    BlockingSysfs driver;
    QVERIFY2(driver.failure().isEmpty(), qPrintable(driver.failure()));
    Program program(QUORVENT_SYSFS, {}, {}, over(driver));
    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(program.waitForOutput("Set mode Balanced: ok\n"));
    QVERIFY(enterCustom(program, window));
    QVERIFY(program.waitForOutput("Set GPU fan speed to 60: ok\nSet CPU fan speed to 60: ok\n"));

    const std::filesystem::path hanging = driver.served().profile();
    writesHang ? driver.holdWrites(hanging) : driver.holdReads(hanging);
    FakeSysfs::write(driver.backing().gpuTemp(), "90000\n");

    QVERIFY2(QTest::qWaitFor([&driver] { return boosts(driver) == "120/120"; }, ACTS_WITHIN_MS),
             qPrintable("the boosts are at " + boosts(driver) + "; the log:\n" + program.out() +
                        program.err()));
    QVERIFY2(program.waitForOutput("G mode cannot be set: the fans' boosts are at 120 instead\n"),
             qPrintable(program.out()));
    // The program did run into the hang.
    QVERIFY((writesHang ? driver.heldWrites(hanging) : driver.heldReads(hanging)) > 0);
    QVERIFY2(program.keepsRunningFor(5000), qPrintable(program.err()));
    QVERIFY(!waitForWindow(MAIN_WINDOW, 1000).isEmpty());

    sendSignal(program, "SIGTERM");
    QVERIFY2(program.waitForExit(ENDS_WITHIN_MS), "still running 10 s after SIGTERM");
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
    verifyWhatWasLeft(program, driver);
}

// The driver's fans cannot be found while a label hangs: the program says why and exits, and the
// next start, with the label answering again, finds no lock left behind.
void TestStuckDriver::aFanLabelThatHangsAtTheStartEndsTheProgramSayingWhy() {
    BlockingSysfs driver;
    QVERIFY2(driver.failure().isEmpty(), qPrintable(driver.failure()));
    const std::filesystem::path label = driver.served().hwmon() / "fan1_label";
    driver.holdReads(label);
    {
        Program program(QUORVENT_SYSFS, {}, {}, over(driver));
        // Within 15 s of its start it ends, or shows the box that it ends after.
        const bool boxShown = endsOrShowsABoxWithin(program, 15000);
        if (boxShown)
            QVERIFY(dismissBox("Oh-oh"));
        QVERIFY2(program.waitForExit(boxShown ? ENDS_WITHIN_MS : 0),
                 qPrintable(QString(boxShown ? "still running 10 s after its box was closed"
                                             : "neither ended nor showed a box within 15 s") +
                            "; its output:\n" + program.out() + program.err()));
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(!program.err().trimmed().isEmpty(), "it ended without saying why");
        QVERIFY(driver.heldReads(label) > 0);
    }

    driver.release(label);
    Program again(QUORVENT_SYSFS, {}, {}, over(driver));
    QVERIFY2(!waitForWindow(MAIN_WINDOW).isEmpty(), qPrintable(again.err()));
    QVERIFY(again.waitForOutput("Set mode Balanced: ok\n"));
    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    QVERIFY(again.waitForExit());
    QCOMPARE(again.exitCode(), 0);
}

// The GPU's temperature stops answering: the fail-safe puts G mode on; a signal, long after,
// still hands the laptop back to Balanced, and the process ends without waiting for the read.
void TestStuckDriver::aTemperatureThatHangsLeavesGModeAndTheEndDoesNotWaitForIt() {
    BlockingSysfs driver;
    QVERIFY2(driver.failure().isEmpty(), qPrintable(driver.failure()));
    Program program(QUORVENT_SYSFS, {}, {}, over(driver));
    QVERIFY(!waitForWindow(MAIN_WINDOW).isEmpty());
    QVERIFY(program.waitForOutput("Set mode Balanced: ok\n"));

    const std::filesystem::path temperature = driver.served().gpuTemp();
    driver.holdReads(temperature);
    QTRY_COMPARE_WITH_TIMEOUT(profile(driver), QString("performance"), ACTS_WITHIN_MS);
    QVERIFY2(keepsRunningWatchedFor(program, stuckReadMs()), qPrintable(program.err()));
    // The signal comes while a read is held: the end must not wait for it.
    QVERIFY(driver.waitingReads(temperature) > 0);

    sendSignal(program, "SIGTERM");
    QVERIFY2(program.waitForExit(ENDS_WITHIN_MS), "still running 10 s after SIGTERM");
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
    QVERIFY2(profile(driver) == "balanced",
             qPrintable("the profile is " + profile(driver) + "; the log:\n" + program.out() +
                        program.err()));
}

QTEST_GUILESS_MAIN(TestStuckDriver)
#include "tst_StuckDriver.moc"
