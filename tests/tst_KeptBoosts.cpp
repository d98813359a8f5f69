// The fans' boosts as the firmware keeps them, over a scripted laptop: leaving Custom sends boosts
// of 0, once the mode that replaces it is in force, and never where the platform clears them
// itself; in Custom each boost is read back every cycle, and one the firmware changed is sent
// again, within bounds.
#include "BoostReadBack.h"
#include "ScriptedController.h"

#include <QTest>

#include <algorithm>

namespace {

using Call = ScriptedWmiInstance::Call;
using Mode = ThermalController::ThermalMode;

using namespace VendorRequests;

const std::int64_t REFUSED = 1;
const std::int64_t FAILURE = 0xFFFFFFFF;

// In Custom, the GPU fan at 97 and the CPU fan at 60, which the firmware says it holds.
struct InCustom : ScriptedController {
    InCustom() {
        instance->answer(INFO, GPU_BOOST_HELD, {std::int64_t{97}});
        instance->answer(INFO, CPU_BOOST_HELD, {std::int64_t{60}});
        controller->choose(Mode::Custom);
        controller->setSliderBoosts(97, 60);
        controller->runCycle();
    }

    // Runs one cycle: whether it asked for the GPU fan's boost.
    bool cycleAsksForTheGpuBoost() {
        const std::size_t before = instance->callsSoFar().size();
        controller->runCycle();
        const std::vector<Call> calls = instance->callsSoFar();
        return std::find(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end(),
                         Call{INFO, GPU_BOOST_HELD}) != calls.end();
    }
};

const QString NOT_KEPT =
    "The firmware does not keep the GPU boost at 97: it is not followed for the next 60 cycles\n";

} // namespace

class TestKeptBoosts : public QObject {
    Q_OBJECT

private slots:
    void leavingCustomSendsBoostsOfZeroWhereTheyAreKept_data();
    void leavingCustomSendsBoostsOfZeroWhereTheyAreKept();
    void aBoostTheFirmwareChangedIsSentAgain_data();
    void aBoostTheFirmwareChangedIsSentAgain();
    void boostsAreReadBackOnlyInCustom_data();
    void boostsAreReadBackOnlyInCustom();
    void aBoostNotKeptOrNotReadIsLeftAloneForAWhile_data();
    void aBoostNotKeptOrNotReadIsLeftAloneForAWhile();
    void aPauseEndsWhenTheBoostsAreSentAfresh();
    void aBoostSentInTheCycleIsReadBackAfterItWasSent();
};

void TestKeptBoosts::leavingCustomSendsBoostsOfZeroWhereTheyAreKept_data() {
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("customBoost");
    // A mode chosen, "fail-safe" for its G mode at 90 °C, or "close".
    QTest::addColumn<QString>("leaving");
    QTest::addColumn<std::vector<std::uint32_t>>("refused");
    QTest::addColumn<std::vector<Call>>("sent");

    const std::vector<Call> zeros{{CONTROL, boost(51, 0)}, {CONTROL, boost(50, 0)}};
    const auto after = [&zeros](std::vector<Call> modes) {
        modes.insert(modes.end(), zeros.begin(), zeros.end());
        return modes;
    };
    const std::vector<std::uint32_t> none;
    QTest::newRow("Balanced chosen")
        << true << 60 << Mode::Balanced << none << after({{CONTROL, BALANCED}});
    QTest::newRow("G mode chosen")
        << true << 60 << Mode::G_Mode << none << after({{CONTROL, G_MODE}});
    QTest::newRow("the fail-safe's G mode")
        << true << 60 << "fail-safe" << none << after({{CONTROL, G_MODE}});
    QTest::newRow("closed") << true << 60 << "close" << none << after({{CONTROL, BALANCED}});
    QTest::newRow("closed, Balanced refused")
        << true << 60 << "close" << std::vector<std::uint32_t>{BALANCED}
        << after({{CONTROL, BALANCED}, {CONTROL, G_MODE}});
    // A mode that is not taken leaves the fans their boosts: the fail-safe's next best raises them.
    QTest::newRow("the fail-safe's G mode refused")
        << true << 60 << "fail-safe" << std::vector<std::uint32_t>{G_MODE}
        << std::vector<Call>{
               {CONTROL, G_MODE}, {CONTROL, boost(51, 120)}, {CONTROL, boost(50, 120)}};
    QTest::newRow("Custom's boosts at 0 already")
        << true << 0 << Mode::Balanced << none << std::vector<Call>{{CONTROL, BALANCED}};
    QTest::newRow("Balanced chosen, boosts cleared by the platform")
        << false << 60 << Mode::Balanced << none << std::vector<Call>{{CONTROL, BALANCED}};
    QTest::newRow("the fail-safe's G mode, boosts cleared by the platform")
        << false << 60 << "fail-safe" << none << std::vector<Call>{{CONTROL, G_MODE}};
    QTest::newRow("closed, boosts cleared by the platform")
        << false << 60 << "close" << none << std::vector<Call>{{CONTROL, BALANCED}};
}

void TestKeptBoosts::leavingCustomSendsBoostsOfZeroWhereTheyAreKept() {
    QFETCH(bool, kept);
    QFETCH(int, customBoost);
    QFETCH(QString, leaving);
    QFETCH(std::vector<std::uint32_t>, refused);
    QFETCH(std::vector<Call>, sent);
    ScriptedController laptop([kept](ScriptedWmiInstance& instance) {
        if (!kept)
            instance.clearBoostsOutsideCustom();
    });
    laptop.controller->choose(Mode::Custom);
    laptop.controller->setSliderBoosts(customBoost, customBoost);
    laptop.controller->runCycle();
    for (const std::uint32_t request : refused)
        laptop.instance->answer(CONTROL, request, {REFUSED});
    const std::size_t before = laptop.instance->callsSoFar().size();
    const qsizetype logged = laptop.log().size();

    if (leaving == "fail-safe") {
        laptop.instance->setTemperature(6, 90);
        laptop.controller->runCycle();
    } else if (leaving == "close") {
        laptop.controller->release();
    } else {
        laptop.controller->choose(leaving);
    }

    QCOMPARE(laptop.controlCallsSince(before), sent);
    const bool zerosSent = std::ranges::count(sent, Call{CONTROL, boost(50, 0)}) > 0;
    QCOMPARE(laptop.log().mid(logged).contains(
                 "Set GPU fan speed to 0: ok\nSet CPU fan speed to 0: ok\n"),
             zerosSent);
}

void TestKeptBoosts::aBoostTheFirmwareChangedIsSentAgain_data() {
    QTest::addColumn<Reading>("held");
    QTest::addColumn<std::vector<Call>>("sent");
    QTest::addColumn<QString>("logged");

    QTest::newRow("kept") << Reading(97) << std::vector<Call>{} << "";
    QTest::newRow("lowered to 0") << Reading(0) << std::vector<Call>{{CONTROL, boost(51, 97)}}
                                  << "The firmware changed the GPU boost to 0; 97 sent again\n"
                                     "Set GPU fan speed to 97: ok\n";
    QTest::newRow("raised to 120") << Reading(120) << std::vector<Call>{{CONTROL, boost(51, 97)}}
                                   << "The firmware changed the GPU boost to 120; 97 sent again\n"
                                      "Set GPU fan speed to 97: ok\n";
    // A boost that cannot be read back is no change.
    QTest::newRow("not read back") << Reading() << std::vector<Call>{} << "";
}

void TestKeptBoosts::aBoostTheFirmwareChangedIsSentAgain() {
    QFETCH(Reading, held);
    QFETCH(std::vector<Call>, sent);
    QFETCH(QString, logged);
    InCustom laptop;
    laptop.instance->answer(INFO, GPU_BOOST_HELD, {held.value_or(FAILURE)});
    const std::size_t before = laptop.instance->callsSoFar().size();
    const qsizetype loggedBefore = laptop.log().size();

    laptop.controller->runCycle();

    QCOMPARE(laptop.controlCallsSince(before), sent);
    const QString since = laptop.log().mid(loggedBefore);
    QVERIFY2(logged.isEmpty() ? !since.contains("boost") : since.contains(logged),
             qPrintable(since));
}

void TestKeptBoosts::boostsAreReadBackOnlyInCustom_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("asked");
    QTest::newRow("Custom") << Mode::Custom << true;
    QTest::newRow("Balanced") << Mode::Balanced << false;
    QTest::newRow("G mode") << Mode::G_Mode << false;
}

// A request per fan and cycle is the price of following the firmware: only Custom pays it.
void TestKeptBoosts::boostsAreReadBackOnlyInCustom() {
    QFETCH(QString, mode);
    QFETCH(bool, asked);
    InCustom laptop;
    laptop.controller->choose(mode);

    QCOMPARE(laptop.cycleAsksForTheGpuBoost(), asked);
}

void TestKeptBoosts::aBoostNotKeptOrNotReadIsLeftAloneForAWhile_data() {
    QTest::addColumn<Reading>("held");
    QTest::addColumn<int>("sentAgain");
    QTest::addColumn<bool>("told");
    // Sent again TRIES times in a row, and changed again each time.
    QTest::newRow("a firmware that never keeps it") << Reading(0) << BoostReadBack::TRIES << true;
    QTest::newRow("a platform that cannot read it") << Reading() << 0 << false;
}

void TestKeptBoosts::aBoostNotKeptOrNotReadIsLeftAloneForAWhile() {
    QFETCH(Reading, held);
    QFETCH(int, sentAgain);
    QFETCH(bool, told);
    InCustom laptop;
    laptop.instance->answer(INFO, GPU_BOOST_HELD, {held.value_or(FAILURE)});
    const std::size_t before = laptop.instance->callsSoFar().size();

    for (int asking = 0; laptop.cycleAsksForTheGpuBoost() && asking < 100; ++asking) {
    }
    const std::vector<Call> sentUntilThePause = laptop.controlCallsSince(before);
    // The cycle that ended the asking asked nothing; the pause lasts until one asks again.
    int quiet = 1;
    while (!laptop.cycleAsksForTheGpuBoost() && quiet < 1000)
        ++quiet;

    QCOMPARE(sentUntilThePause, std::vector<Call>(sentAgain, Call{CONTROL, boost(51, 97)}));
    QCOMPARE(laptop.log().count(NOT_KEPT), told ? 1 : 0);
    QCOMPARE(quiet, BoostReadBack::PAUSE_CYCLES);
}

// After a sleep, as after a slider's move, the boosts are sent afresh and followed again.
void TestKeptBoosts::aPauseEndsWhenTheBoostsAreSentAfresh() {
    InCustom laptop;
    laptop.instance->answer(INFO, GPU_BOOST_HELD, {std::int64_t{0}});
    for (int asking = 0; laptop.cycleAsksForTheGpuBoost() && asking < 100; ++asking) {
    }
    QVERIFY(laptop.log().contains(NOT_KEPT));
    QVERIFY(!laptop.cycleAsksForTheGpuBoost());

    laptop.controller->reapplySettings();

    QVERIFY(laptop.cycleAsksForTheGpuBoost());
    QVERIFY(laptop.log().endsWith("The firmware changed the GPU boost to 0; 97 sent again\n"
                                  "Set GPU fan speed to 97: ok\n"));
}

// The cycle reads the boosts with its readings, before a curve may send one: what it read then is
// not what the fan holds after the send.
void TestKeptBoosts::aBoostSentInTheCycleIsReadBackAfterItWasSent() {
    InCustom laptop;
    const FanCurve curve = FanCurve::standard();
    constexpr int HOT = 80;
    const int onCurve = curve.boostAt(HOT);
    QVERIFY(onCurve != 97);
    FanSetup setup;
    setup.control = FanSetup::Control::Curve;
    setup.curve = curve;
    laptop.controller->setFanSetup(AWCCThermal::GPUFanIdx, setup);
    laptop.instance->setTemperature(6, HOT);
    laptop.instance->answer(INFO, GPU_BOOST_HELD, {std::int64_t{onCurve}});
    const std::size_t before = laptop.instance->callsSoFar().size();
    const qsizetype loggedBefore = laptop.log().size();

    laptop.controller->runCycle();

    const std::vector<Call> calls = laptop.instance->callsSoFar();
    const auto sent = std::find(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end(),
                                Call{CONTROL, boost(51, onCurve)});
    QVERIFY(sent != calls.end());
    QVERIFY(std::find(sent, calls.end(), Call{INFO, GPU_BOOST_HELD}) != calls.end());
    QVERIFY2(!laptop.log().mid(loggedBefore).contains("The firmware changed"),
             qPrintable(laptop.log().mid(loggedBefore)));
}

QTEST_GUILESS_MAIN(TestKeptBoosts)
#include "tst_KeptBoosts.moc"
