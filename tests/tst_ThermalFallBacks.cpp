// The policy over a scripted laptop whose requests are refused, slow or hang: the fail-safe's next
// best when G mode cannot be had, what the release leaves in force, as its last line says it, how
// long a request is waited for, and what a curve's marker is told.
#include "FailSafe.h"
#include "ScriptedController.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <map>

namespace {

using Call = ScriptedWmiInstance::Call;
using Mode = ThermalController::ThermalMode;
using Release = ThermalController::Release;
using Outcome = FailSafe::Outcome;

using namespace VendorRequests;

const std::int64_t REFUSED = 1;

// Each request holds only its own part of the hardware while it hangs, and every mode but Custom
// clears the fans' boosts, as the Linux driver's files do.
struct Laptop : ScriptedController {
    explicit Laptop(std::int64_t gpuTemp = 60)
        : ScriptedController([gpuTemp](ScriptedWmiInstance& laptop) {
              laptop.setTemperature(6, gpuTemp);
              laptop.answerPartsApart();
              laptop.clearBoostsOutsideCustom();
          }) {}
};

// The fail-safe alone, over the mode and the fans' boosts of a scripted laptop in Balanced.
struct FailSafeAlone {
    FailSafeAlone() : instance(new ScriptedWmiInstance) {
        instance->addFan(50, {1});
        instance->addFan(51, {6});
        instance->acceptAllControl();
        thermal = std::make_unique<AWCCThermal>(
            std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(instance)));
        link = std::make_unique<HardwareLink>(*thermal, [](bool) {});
        modes = std::make_unique<ModeKeeper>(*link);
        boosts = std::make_unique<FanBoosts>(*link, nullptr);
        failSafe = std::make_unique<FailSafe>(*modes, *boosts);
        modes->want(Mode::Balanced);
        modes->apply(Mode::Balanced);
        instance->clearCalls();
    }

    const StdoutCapture capture;
    ScriptedWmiInstance* instance; // owned through the facade
    std::unique_ptr<AWCCThermal> thermal;
    std::unique_ptr<HardwareLink> link;
    std::unique_ptr<ModeKeeper> modes;
    std::unique_ptr<FanBoosts> boosts;
    std::unique_ptr<FailSafe> failSafe;
};

} // namespace

class TestThermalFallBacks : public QObject {
    Q_OBJECT

private slots:
    void theFailSafeTakesTheNextBestAndGivesUpOnlyWhenHot_data();
    void theFailSafeTakesTheNextBestAndGivesUpOnlyWhenHot();
    void releaseTriesEveryWayAndSaysWhatIsLeft_data();
    void releaseTriesEveryWayAndSaysWhatIsLeft();
    void aStuckModeRaisesTheBoostsAndTheReleaseLeavesThem();
    void aSlowAnswerIsTakenAndOnlyASilentOneGivenUp_data();
    void aSlowAnswerIsTakenAndOnlyASilentOneGivenUp();
    void aCurveThatFollowsTheHotterShowsTheHottersTemperature();
};

void TestThermalFallBacks::theFailSafeTakesTheNextBestAndGivesUpOnlyWhenHot_data() {
    QTest::addColumn<std::vector<std::uint32_t>>("refused");
    // The GPU's temperature at each cycle, and what the fail-safe made of it.
    QTest::addColumn<std::vector<std::int64_t>>("gpuTemps");
    QTest::addColumn<std::vector<Outcome>>("outcomes");
    QTest::addColumn<std::vector<Call>>("firstSent");

    const std::vector<Call> maxBoosts{
        {CONTROL, G_MODE}, {CONTROL, CUSTOM}, {CONTROL, boost(51, 120)}, {CONTROL, boost(50, 120)}};
    const std::vector<std::uint32_t> nothing{G_MODE, CUSTOM, boost(51, 120), boost(50, 120)};
    QTest::newRow("G mode taken") << std::vector<std::uint32_t>{}
                                  << std::vector<std::int64_t>{90, 90, 60}
                                  << std::vector<Outcome>{Outcome::Tripped, Outcome::Idle,
                                                          Outcome::Idle}
                                  << std::vector<Call>{{CONTROL, G_MODE}};
    // The boosts, once taken, are not sent again, however the temperature goes.
    QTest::newRow("G mode refused")
        << std::vector<std::uint32_t>{G_MODE} << std::vector<std::int64_t>{90, 90, 60}
        << std::vector<Outcome>{Outcome::RaisedToMax, Outcome::AtMaxBoosts, Outcome::AtMaxBoosts}
        << maxBoosts;
    QTest::newRow("G mode and Custom refused")
        << std::vector<std::uint32_t>{G_MODE, CUSTOM} << std::vector<std::int64_t>{90, 90}
        << std::vector<Outcome>{Outcome::RaisedToMax, Outcome::AtMaxBoosts} << maxBoosts;
    QTest::newRow("nothing taken, three hot cycles")
        << nothing << std::vector<std::int64_t>{90, 90, 90}
        << std::vector<Outcome>{Outcome::Failing, Outcome::Failing, Outcome::GivesUp} << maxBoosts;
    QTest::newRow("nothing taken, a cool cycle between")
        << nothing << std::vector<std::int64_t>{90, 90, 60, 90, 90}
        << std::vector<Outcome>{Outcome::Failing, Outcome::Failing, Outcome::Failing,
                                Outcome::Failing, Outcome::Failing}
        << maxBoosts;
}

void TestThermalFallBacks::theFailSafeTakesTheNextBestAndGivesUpOnlyWhenHot() {
    QFETCH(std::vector<std::uint32_t>, refused);
    QFETCH(std::vector<std::int64_t>, gpuTemps);
    QFETCH(std::vector<Outcome>, outcomes);
    QFETCH(std::vector<Call>, firstSent);
    FailSafeAlone alone;
    for (const std::uint32_t request : refused)
        alone.instance->answer(CONTROL, request, {REFUSED});

    std::vector<Outcome> seen;
    for (const std::int64_t gpuTemp : gpuTemps) {
        seen.push_back(alone.failSafe->act(gpuTemp, 60));
        if (seen.size() == 1) {
            QCOMPARE(alone.instance->callsSoFar(), firstSent);
            alone.instance->clearCalls();
        }
    }

    QCOMPARE(seen, outcomes);
    // After the first cycle only what was refused is asked again: the fail-safe does not send
    // what the fans hold already.
    for (const Call& call : alone.instance->callsSoFar())
        QVERIFY2(std::ranges::find(refused, call.arg) != refused.end(), call.method.c_str());
}

void TestThermalFallBacks::releaseTriesEveryWayAndSaysWhatIsLeft_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("balancedRefused");
    QTest::addColumn<bool>("gModeRefused");
    QTest::addColumn<std::int64_t>("gpuTemp");
    QTest::addColumn<std::vector<Call>>("sent");
    QTest::addColumn<Release>("release");
    QTest::addColumn<QString>("left");

    QTest::newRow("Balanced kept") << Mode::Balanced << false << false << std::int64_t{60}
                                   << std::vector<Call>{} << Release::StayedBalanced << "Balanced";
    QTest::newRow("Balanced kept though refused")
        << Mode::Balanced << true << true << std::int64_t{60} << std::vector<Call>{}
        << Release::StayedBalanced << "Balanced";
    QTest::newRow("Custom, Balanced taken")
        << Mode::Custom << false << false << std::int64_t{60}
        << std::vector<Call>{{CONTROL, BALANCED}} << Release::BackToBalanced << "Balanced";
    QTest::newRow("Custom, G mode instead")
        << Mode::Custom << true << false << std::int64_t{60}
        << std::vector<Call>{{CONTROL, BALANCED}, {CONTROL, G_MODE}} << Release::Refused
        << "G mode";
    // The boosts of 0 leave the fans to the firmware's curve, but not while it runs hot.
    QTest::newRow("Custom, neither, cool") << Mode::Custom << true << true << std::int64_t{60}
                                           << std::vector<Call>{{CONTROL, BALANCED},
                                                                {CONTROL, G_MODE},
                                                                {CONTROL, boost(51, 0)},
                                                                {CONTROL, boost(50, 0)}}
                                           << Release::Refused << "Custom, boosts 0/0";
    QTest::newRow("Custom, neither, hot")
        << Mode::Custom << true << true << std::int64_t{90}
        << std::vector<Call>{{CONTROL, BALANCED}, {CONTROL, G_MODE}} << Release::Refused
        << "Custom, boosts 60/60";
}

void TestThermalFallBacks::releaseTriesEveryWayAndSaysWhatIsLeft() {
    QFETCH(QString, mode);
    QFETCH(bool, balancedRefused);
    QFETCH(bool, gModeRefused);
    QFETCH(std::int64_t, gpuTemp);
    QFETCH(std::vector<Call>, sent);
    QFETCH(Release, release);
    QFETCH(QString, left);
    Laptop laptop;
    laptop.controller->setFailsafe(false);
    laptop.controller->choose(mode);
    laptop.instance->setTemperature(6, gpuTemp);
    laptop.controller->runCycle();
    if (balancedRefused)
        laptop.instance->answer(CONTROL, BALANCED, {REFUSED});
    if (gModeRefused)
        laptop.instance->answer(CONTROL, G_MODE, {REFUSED});
    const std::size_t before = laptop.instance->callsSoFar().size();

    QCOMPARE(laptop.controller->release(), release);

    QCOMPARE(laptop.controlCallsSince(before), sent);
    QCOMPARE(laptop.controller->leftInForce(), left);
    const bool handedBack = left == "Balanced" || left == "G mode";
    QCOMPARE(laptop.log().endsWith("The laptop could not be handed back to its firmware: the mode "
                                   "left is " +
                                   left + "\n"),
             !handedBack);
}

// The profile's reads hang while Custom is in force and the GPU runs hot: G mode, which the same
// file would carry, fails at once; the fans' boosts, files of their own, go to 120; and at the end
// they stay there, which the last line says.
void TestThermalFallBacks::aStuckModeRaisesTheBoostsAndTheReleaseLeavesThem() {
    Laptop laptop;
    laptop.controller->choose(Mode::Custom);
    laptop.instance->setTemperature(6, 90);
    laptop.instance->hangOn(INFO, CURRENT_MODE);
    const std::size_t before = laptop.instance->callsSoFar().size();

    laptop.controller->runCycle();

    QCOMPARE(laptop.controlCallsSince(before),
             (std::vector<Call>{{CONTROL, boost(51, 120)}, {CONTROL, boost(50, 120)}}));
    QVERIFY(laptop.log().contains("Set mode G_Mode: fail\nFail-safe tripped!\n"
                                  "Set GPU fan speed to 120: ok\nSet CPU fan speed to 120: ok\n"
                                  "G mode cannot be set: the fans' boosts are at 120 instead\n"));
    QVERIFY(laptop.controller->requestsHanging());

    QCOMPARE(laptop.controller->release(), Release::Refused);
    QCOMPARE(laptop.controlCallsSince(before).size(), 2u);
    QCOMPARE(laptop.controller->leftInForce(), "Custom, boosts 120/120");
    QVERIFY(laptop.log().endsWith("The laptop could not be handed back to its firmware: the mode "
                                  "left is Custom, boosts 120/120\n"));
}

void TestThermalFallBacks::aSlowAnswerIsTakenAndOnlyASilentOneGivenUp_data() {
    QTest::addColumn<int>("lateByMs"); // 0: never answers
    QTest::addColumn<bool>("answered");
    // Half a second is slow, but no sign that the firmware hangs: tripping the fail-safe on it
    // would force G mode on a laptop that works.
    QTest::newRow("half a second late") << 500 << true;
    QTest::newRow("never") << 0 << false;
}

void TestThermalFallBacks::aSlowAnswerIsTakenAndOnlyASilentOneGivenUp() {
    QFETCH(int, lateByMs);
    QFETCH(bool, answered);
    Laptop laptop;
    if (lateByMs > 0)
        laptop.instance->delayOn(INFO, GPU_TEMP, std::chrono::milliseconds(lateByMs));
    else
        laptop.instance->hangOn(INFO, GPU_TEMP);
    QSignalSpy readings(laptop.controller.get(), &ThermalController::readingsTaken);
    QSignalSpy tripped(laptop.controller.get(), &ThermalController::failsafeTripped);
    QElapsedTimer waited;
    waited.start();

    laptop.controller->runCycle();

    const qint64 waitedMs = waited.elapsed();
    QCOMPARE(readings.count(), 1);
    QCOMPARE(readings.first().first().value<ThermalController::Readings>().gpuTemp,
             answered ? Reading(60) : Reading());
    QCOMPARE(tripped.isEmpty(), answered);
    QCOMPARE(laptop.log().contains("The hardware does not answer within"), !answered);
    // A silent request is given up only once a slow firmware would have answered several times
    // over, not at the first sign of slowness.
    if (!answered)
        QVERIFY2(waitedMs >= 1500, qPrintable(QString("given up after %1 ms").arg(waitedMs)));
}

// The marker on the GPU fan's curve, which follows the hotter unit, shows the CPU's temperature
// while the CPU is the hotter.
void TestThermalFallBacks::aCurveThatFollowsTheHotterShowsTheHottersTemperature() {
    Laptop laptop(/*gpuTemp*/ 50);
    FanSetup followsHotter;
    followsHotter.control = FanSetup::Control::Curve;
    followsHotter.followsHotter = true;
    laptop.controller->setFanSetup(AWCCThermal::GPUFanIdx, followsHotter);
    laptop.controller->choose(Mode::Custom);
    laptop.instance->setTemperature(1, 75);
    QSignalSpy marked(laptop.controller.get(), &ThermalController::nowOnCurve);

    laptop.controller->runCycle();

    std::map<int, std::optional<int>> shown;
    for (const QList<QVariant>& told : marked)
        shown[told.at(0).toInt()] = told.at(1).value<std::optional<int>>();
    QCOMPARE(shown[AWCCThermal::GPUFanIdx], std::optional<int>(75));
}

QTEST_GUILESS_MAIN(TestThermalFallBacks)
#include "tst_ThermalFallBacks.moc"
