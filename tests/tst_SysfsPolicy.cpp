// The thermal policy over fake trees of the alienware-wmi driver's files, as the Linux program runs
// it: what each unit's panel and limit read, whatever the driver pairs the fans with.
#include "FakeSysfs.h"
#include "StdoutCapture.h"
#include "SysfsWmiClient.h"
#include "ThermalController.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Layout = FakeSysfs::Layout;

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

QTEST_GUILESS_MAIN(TestSysfsPolicy)
#include "tst_SysfsPolicy.moc"
