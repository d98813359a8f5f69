// A fan held under its ceiling: the controller over the simulated laptop, its fan's setup kept in
// its settings as a run would find it, driven a cycle a simulated second on the test's thread.
#include "CeilingControl.h"
#include "SimulatedG15.h"
#include "StdoutCapture.h"
#include "ThermalController.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <numeric>

namespace {

using Mode = ThermalController::ThermalMode;
using Profile = Workload::Profile;

// The simulated laptop under `profile`, the controller over it in Custom, its GPU fan on
// `ceiling` from the settings it starts with.
struct Run {
    Run(Profile profile, int ceiling, bool failsafe)
        : settings(folder.filePath("quorvent.conf"), QSettings::IniFormat),
          laptop(new SimulatedG15([this] { return now; }, 5515)),
          thermal(std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(laptop))),
          controller(
              thermal, [this] { return now; }, &settings) {
        settings.setValue("GPU/control", "ceiling");
        settings.setValue("GPU/ceiling", ceiling);
        laptop->setWorkload(profile);
        controller.start();
        controller.stop(); // the test runs the cycles itself
        controller.setFailsafe(failsafe);
        controller.choose(Mode::Custom);
    }

    // The GPU fan's boost and the GPU's temperature after each of `seconds` cycles.
    struct Seconds {
        QList<int> boosts;
        QList<int> temperatures;
        double meanTemperature() const {
            return std::accumulate(temperatures.begin(), temperatures.end(), 0.0) /
                   temperatures.size();
        }
        double meanBoost() const {
            return std::accumulate(boosts.begin(), boosts.end(), 0.0) / boosts.size();
        }
    };
    Seconds run(int seconds) {
        Seconds out;
        for (int second = 0; second < seconds; ++second) {
            now += std::chrono::seconds(1);
            controller.runCycle();
            out.boosts << laptop->boost(SimulatedG15::GPU_FAN_ID);
            out.temperatures << static_cast<int>(
                thermal.getFanRelatedTemp(AWCCThermal::GPUFanIdx).value_or(-1));
        }
        return out;
    }

    std::chrono::milliseconds now{0};
    const StdoutCapture capture;
    QTemporaryDir folder;
    QSettings settings;
    SimulatedG15* laptop; // owned through the facade
    AWCCThermal thermal;
    ThermalController controller;
};

// The largest rise, or fall, of the boost from one cycle to the next.
int largestStep(const QList<int>& boosts, int sign) {
    int largest = 0;
    for (qsizetype second = 1; second < boosts.size(); ++second)
        largest = std::max(largest, sign * (boosts.at(second) - boosts.at(second - 1)));
    return largest;
}

// A change of the boost is never larger than a second's bound and one step's rounding.
constexpr int MOST_RISE =
    static_cast<int>(CeilingControl::RISE_PER_S) + CeilingControl::LEAST_CHANGE;
constexpr int MOST_FALL =
    static_cast<int>(CeilingControl::FALL_PER_S) + CeilingControl::LEAST_CHANGE;

} // namespace

class TestCeilingControl : public QObject {
    Q_OBJECT

private slots:
    void aStepOfHeatIsMetWithinBoundsSettlesAndIsLeftSlowly();
    void aMissingReadingGivesTheMaximumUnderTheFailsafe_data();
    void aMissingReadingGivesTheMaximumUnderTheFailsafe();
    void aChangedCeilingIsFollowed();
};

void TestCeilingControl::aStepOfHeatIsMetWithinBoundsSettlesAndIsLeftSlowly() {
    // The fans hold a game's heat under the highest ceiling with room to spare, but not its
    // bursts, which the fail-safe would take over from: it is off here, to see the ceiling alone.
    constexpr int CEILING = CeilingControl::HIGHEST_GPU_CEILING;
    Run run(Profile::Office, CEILING, false);
    const Run::Seconds office = run.run(180);
    run.laptop->setWorkload(Profile::Gaming);
    const Run::Seconds rising = run.run(300);
    const Run::Seconds settled = run.run(300);
    run.laptop->setWorkload(Profile::Office);
    const Run::Seconds falling = run.run(600);

    // Far under the ceiling the fan has the least boost there is.
    QCOMPARE(*std::ranges::max_element(office.boosts), 0);
    QVERIFY(largestStep(rising.boosts, 1) <= MOST_RISE);
    QVERIFY(*std::ranges::max_element(rising.boosts) > 60);
    // Settled near the target under the ceiling, with less than the highest boost.
    QVERIFY(settled.meanTemperature() >= CEILING - CeilingControl::TARGET_MARGIN - 2);
    QVERIFY(settled.meanTemperature() <= CEILING);
    QVERIFY(settled.meanBoost() < CeilingControl::MAX_BOOST - 10);
    // The heat gone, the boost falls, slowly, to nothing.
    QVERIFY(largestStep(falling.boosts, -1) <= MOST_FALL);
    QVERIFY(falling.boosts.at(29) > 0);
    QCOMPARE(falling.boosts.last(), 0);
    // Sent only when it changes: once as Custom came into force, then once a change.
    const QList<int> all = office.boosts + rising.boosts + settled.boosts + falling.boosts;
    int changes = 0;
    for (qsizetype second = 1; second < all.size(); ++second)
        changes += all.at(second) != all.at(second - 1);
    QCOMPARE(QString::fromStdString(run.capture.text()).count("Set GPU fan speed to "),
             changes + 1);
}

void TestCeilingControl::aMissingReadingGivesTheMaximumUnderTheFailsafe_data() {
    QTest::addColumn<bool>("failsafe");
    QTest::addColumn<int>("modeCode");
    QTest::addColumn<int>("boost");

    // The fail-safe stays above the ceiling: it has G mode.
    QTest::newRow("fail-safe on") << true << 0xAB << 0;
    QTest::newRow("fail-safe off") << false << 0 << CeilingControl::MAX_BOOST;
}

void TestCeilingControl::aMissingReadingGivesTheMaximumUnderTheFailsafe() {
    QFETCH(bool, failsafe);
    QFETCH(int, modeCode);
    QFETCH(int, boost);
    Run run(Profile::Office, 60, failsafe);
    run.run(60);
    QCOMPARE(run.laptop->boost(SimulatedG15::GPU_FAN_ID), 0);

    run.laptop->setSensorFailing(SimulatedG15::GPU_SENSOR_ID, true);
    run.run(1);
    QCOMPARE(run.laptop->modeCode(), modeCode);
    if (!failsafe) {
        QCOMPARE(run.laptop->boost(SimulatedG15::GPU_FAN_ID), boost);
        // Readings back, the boost falls from the maximum at the usual pace.
        run.laptop->setSensorFailing(SimulatedG15::GPU_SENSOR_ID, false);
        const Run::Seconds after = run.run(20);
        QVERIFY(after.boosts.last() < CeilingControl::MAX_BOOST);
        QVERIFY(after.boosts.last() >= CeilingControl::MAX_BOOST - 20 * MOST_FALL);
    }
}

void TestCeilingControl::aChangedCeilingIsFollowed() {
    // A game's heat holds the GPU above a ceiling of 78 °C even at the highest boost ...
    Run run(Profile::Gaming, 78, false);
    run.run(300);
    const Run::Seconds low = run.run(300);
    QVERIFY(low.meanBoost() > CeilingControl::MAX_BOOST - 10);
    // ... and under one of 84 °C with less.
    FanSetup higher;
    higher.control = FanSetup::Control::Ceiling;
    higher.ceiling = CeilingControl::HIGHEST_GPU_CEILING;
    run.controller.setFanSetup(AWCCThermal::GPUFanIdx, higher);
    run.run(300);
    const Run::Seconds high = run.run(300);

    // Near the new target, for less boost; a bursts' share of the time at the highest remains.
    QVERIFY(high.meanTemperature() <= higher.ceiling);
    QVERIFY(high.meanTemperature() >= higher.ceiling - CeilingControl::TARGET_MARGIN - 1);
    QVERIFY(high.meanBoost() < low.meanBoost() - 5);
    QCOMPARE(run.settings.value("GPU/ceiling").toInt(), higher.ceiling);
}

QTEST_GUILESS_MAIN(TestCeilingControl)
#include "tst_CeilingControl.moc"
