// The thermal policy over fake trees of the alienware-wmi driver's files, as the Linux program runs
// it: what each unit's panel and limit read, whatever the driver pairs the fans with, the boosts
// that every profile but custom clears, and a boost changed behind the program's back.
#include "FakeSysfs.h"
#include "StdoutCapture.h"
#include "SysfsWmiClient.h"
#include "ThermalController.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Layout = FakeSysfs::Layout;
using Mode = ThermalController::ThermalMode;

// The controller over a fake tree of the driver's files, started in Balanced; the test runs the
// cycles itself.
struct Laptop {
    explicit Laptop(Layout layout = {})
        : sysfs(folder.path().toStdString(), layout), client(sysfs.root()), thermal(client),
          controller(
              thermal, [] { return std::chrono::milliseconds(0); }, nullptr) {
        controller.start();
        controller.stop();
    }

    ThermalController::Readings cycle() {
        QSignalSpy taken(&controller, &ThermalController::readingsTaken);
        controller.runCycle();
        return taken.first().first().value<ThermalController::Readings>();
    }
    QString log() const { return QString::fromStdString(capture.text()); }

    const StdoutCapture capture;
    QTemporaryDir folder;
    FakeSysfs sysfs;
    SysfsWmiClient client;
    AWCCThermal thermal;
    ThermalController controller;
};

} // namespace

Q_DECLARE_METATYPE(Layout)

class TestSysfsPolicy : public QObject {
    Q_OBJECT

private slots:
    void eachUnitsLimitSeesItsOwnTemperature_data();
    void eachUnitsLimitSeesItsOwnTemperature();
    void leavingCustomSendsNoBoostOfItsOwn_data();
    void leavingCustomSendsNoBoostOfItsOwn();
    void aBoostResetFromOutsideIsSentAgain();
};

void TestSysfsPolicy::eachUnitsLimitSeesItsOwnTemperature_data() {
    QTest::addColumn<Layout>("layout");
    // pwm1_auto_channels_temp names temp2 (the GPU's) alone.
    QTest::newRow("the CPU fan paired with the GPU alone")
        << Layout{.cpuFanFollows = 2, .gpuFanFollows = 2};
    QTest::newRow("each fan paired with the other unit")
        << Layout{.cpuFanFollows = 2, .gpuFanFollows = 1};
}

void TestSysfsPolicy::eachUnitsLimitSeesItsOwnTemperature() {
    QFETCH(Layout, layout);
    Laptop laptop(layout);
    QSignalSpy tripped(&laptop.controller, &ThermalController::failsafeTripped);

    const ThermalController::Readings cool = laptop.cycle();
    QCOMPARE(cool.cpuTemp, Reading(45));
    QCOMPARE(cool.gpuTemp, Reading(52));
    QVERIFY(tripped.isEmpty());
    QCOMPARE(FakeSysfs::read(laptop.sysfs.profile()), "balanced");

    FakeSysfs::write(laptop.sysfs.cpuTemp(), "95000\n");
    QCOMPARE(laptop.cycle().cpuTemp, Reading(95));

    QCOMPARE(tripped.count(), 1);
    QCOMPARE(tripped.first().first().toString(), QString::fromUtf8("CPU at 95 °C"));
    QCOMPARE(FakeSysfs::read(laptop.sysfs.profile()), "performance");
}

void TestSysfsPolicy::leavingCustomSendsNoBoostOfItsOwn_data() {
    // A mode chosen, "fail-safe" for its G mode at 90 °C, or "close".
    QTest::addColumn<QString>("leaving");
    QTest::addColumn<QString>("profile");
    QTest::newRow("Balanced chosen") << Mode::Balanced << "balanced";
    QTest::newRow("the fail-safe's G mode") << "fail-safe"
                                            << "performance";
    QTest::newRow("closed") << "close"
                            << "balanced";
}

// The driver's files lose both boosts with the profile: the policy adds no write of its own.
void TestSysfsPolicy::leavingCustomSendsNoBoostOfItsOwn() {
    QFETCH(QString, leaving);
    QFETCH(QString, profile);
    Laptop laptop;
    laptop.controller.choose(Mode::Custom);
    laptop.cycle();
    QCOMPARE(FakeSysfs::read(laptop.sysfs.gpuFan("boost")), "60");
    const qsizetype logged = laptop.log().size();

    if (leaving == "fail-safe") {
        FakeSysfs::write(laptop.sysfs.gpuTemp(), "90000\n");
        laptop.cycle();
    } else if (leaving == "close") {
        laptop.controller.release();
    } else {
        laptop.controller.choose(leaving);
    }

    QCOMPARE(FakeSysfs::read(laptop.sysfs.profile()), profile.toStdString());
    QCOMPARE(FakeSysfs::read(laptop.sysfs.gpuFan("boost")), "0");
    QCOMPARE(FakeSysfs::read(laptop.sysfs.cpuFan("boost")), "0");
    const QString since = laptop.log().mid(logged);
    QVERIFY2(!since.contains("fan speed"), qPrintable(since));
}

void TestSysfsPolicy::aBoostResetFromOutsideIsSentAgain() {
    Laptop laptop;
    laptop.controller.choose(Mode::Custom);
    laptop.cycle();
    QCOMPARE(FakeSysfs::read(laptop.sysfs.cpuFan("boost")), "60");

    FakeSysfs::write(laptop.sysfs.cpuFan("boost"), "0\n");
    for (int cycle = 0; cycle < 2 && FakeSysfs::read(laptop.sysfs.cpuFan("boost")) != "60"; ++cycle)
        laptop.cycle();

    QCOMPARE(FakeSysfs::read(laptop.sysfs.cpuFan("boost")), "60");
    QVERIFY2(laptop.log().contains("The firmware changed the CPU boost to 0; 60 sent again\n"
                                   "Set CPU fan speed to 60: ok\n"),
             qPrintable(laptop.log()));
    QCOMPARE(FakeSysfs::read(laptop.sysfs.gpuFan("boost")), "60");
}

QTEST_GUILESS_MAIN(TestSysfsPolicy)
#include "tst_SysfsPolicy.moc"
