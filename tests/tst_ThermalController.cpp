// The thermal policy without a window: the controller over the simulated laptop, driven on the
// test's own thread, told what a window would be told.
#include "NotificationGate.h"
#include "SimulatedG15.h"
#include "StdoutCapture.h"
#include "ThermalController.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using Mode = ThermalController::ThermalMode;

// A simulated laptop under `profile`, and the controller over it with every fan on `curve`.
struct Run {
    Run(Workload::Profile profile, const char* curve)
        : laptop(new SimulatedG15([this] { return now; }, 5515)),
          thermal(std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(laptop))),
          controller(
              thermal, [this] { return now; }, nullptr) {
        laptop->setWorkload(profile);
        FanSetup setup;
        setup.control = FanSetup::Control::Curve;
        setup.curve = FanCurve::fromText(curve);
        controller.start();
        controller.stop(); // the test runs the cycles itself
        controller.setFanSetup(AWCCThermal::GPUFanIdx, setup);
        controller.setFanSetup(AWCCThermal::CPUFanIdx, setup);
        controller.choose(Mode::Custom);
    }

    // The GPU fan's mean boost over `seconds` cycles.
    int meanGpuBoost(int seconds) {
        int total = 0;
        for (int second = 0; second < seconds; ++second) {
            now += std::chrono::seconds(1);
            controller.runCycle();
            total += laptop->boost(SimulatedG15::GPU_FAN_ID);
        }
        return total / seconds;
    }
    QString log() const { return QString::fromStdString(capture.text()); }

    std::chrono::milliseconds now{0};
    const StdoutCapture capture;
    SimulatedG15* laptop; // owned through the facade
    AWCCThermal thermal;
    ThermalController controller;
};

const char* const STANDARD = "50:0 70:40 85:120";

} // namespace

class TestThermalController : public QObject {
    Q_OBJECT

private slots:
    void aStressedLaptopGetsHigherBoostsThanAnEverydayOne();
    void aBoostIsSentOnlyWhenItChanges();
    void theFailsafeTripsAt85DegreesOverTheCurves();
    void aNotificationComesOnceAMinuteForEachReason_data();
    void aNotificationComesOnceAMinuteForEachReason();
};

void TestThermalController::aStressedLaptopGetsHigherBoostsThanAnEverydayOne() {
    Run everyday(Workload::Profile::Everyday, STANDARD);
    Run stressed(Workload::Profile::Stress, STANDARD);
    const int everydayBoost = everyday.meanGpuBoost(60);
    const int stressedBoost = stressed.meanGpuBoost(60);
    QVERIFY2(stressedBoost > everydayBoost,
             qPrintable(QString("stressed %1, everyday %2").arg(stressedBoost).arg(everydayBoost)));
}

void TestThermalController::aBoostIsSentOnlyWhenItChanges() {
    // A flat curve: the boost it gives never changes.
    Run run(Workload::Profile::Stress, "0:30 150:30");
    QSignalSpy refusals(&run.controller, &ThermalController::boostRefusal);
    run.meanGpuBoost(30);
    QCOMPARE(run.log().count("Set GPU fan speed to 30: ok"), 1);
    QCOMPARE(run.log().count("fan speed"), 2);
    QVERIFY(refusals.isEmpty());
}

void TestThermalController::theFailsafeTripsAt85DegreesOverTheCurves() {
    // Curves that keep the fans quiet let a full load heat the GPU up to the limit.
    Run run(Workload::Profile::Stress, "0:0 150:0");
    QSignalSpy shown(&run.controller, &ThermalController::modeShown);
    QSignalSpy readings(&run.controller, &ThermalController::readingsTaken);
    for (int second = 0; second < 600 && shown.isEmpty(); ++second)
        run.meanGpuBoost(1);

    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toString(), Mode::G_Mode);
    QCOMPARE(run.laptop->modeCode(), 0xAB);
    QVERIFY(run.log().endsWith("Set mode G_Mode: ok\nFail-safe tripped!\n"));
    // It tripped on the first reading at or over a limit, and not before.
    const auto last = readings.last().first().value<ThermalController::Readings>();
    const auto before =
        readings.at(readings.count() - 2).first().value<ThermalController::Readings>();
    QVERIFY(*last.gpuTemp >= ThermalController::FAILSAFE_GPU_TEMP ||
            *last.cpuTemp >= ThermalController::FAILSAFE_CPU_TEMP);
    QVERIFY(*before.gpuTemp < ThermalController::FAILSAFE_GPU_TEMP &&
            *before.cpuTemp < ThermalController::FAILSAFE_CPU_TEMP);
}

void TestThermalController::aNotificationComesOnceAMinuteForEachReason_data() {
    using Reason = NotificationGate::Reason;
    QTest::addColumn<Reason>("second");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<bool>("shown");

    QTest::newRow("the same reason, at once") << Reason::FailsafeTrip << qint64(0) << false;
    QTest::newRow("the same reason, 59 s on") << Reason::FailsafeTrip << qint64(59999) << false;
    QTest::newRow("the same reason, a minute on") << Reason::FailsafeTrip << qint64(60000) << true;
    QTest::newRow("another reason, at once") << Reason::NoAnswer << qint64(0) << true;
    // A clock set back would otherwise hold every notification back until it caught up.
    QTest::newRow("the clock set back") << Reason::FailsafeTrip << qint64(-600000) << true;
}

void TestThermalController::aNotificationComesOnceAMinuteForEachReason() {
    QFETCH(NotificationGate::Reason, second);
    QFETCH(qint64, after);
    QFETCH(bool, shown);
    NotificationGate gate;
    const std::chrono::milliseconds first{1000000};
    QVERIFY(gate.letThrough(NotificationGate::Reason::FailsafeTrip, first));
    QCOMPARE(gate.letThrough(second, first + std::chrono::milliseconds(after)), shown);
}

QTEST_GUILESS_MAIN(TestThermalController)
#include "tst_ThermalController.moc"
