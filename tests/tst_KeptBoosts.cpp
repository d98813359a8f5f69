// The fans' boosts where the firmware keeps them outside Custom, over a scripted laptop: leaving
// Custom sends boosts of 0, once the mode that replaces it is in force, and never where the
// platform clears them itself.
#include "ScriptedController.h"

#include <QTest>

#include <algorithm>

namespace {

using Call = ScriptedWmiInstance::Call;
using Mode = ThermalController::ThermalMode;

using namespace VendorRequests;

const std::int64_t REFUSED = 1;

} // namespace

class TestKeptBoosts : public QObject {
    Q_OBJECT

private slots:
    void leavingCustomSendsBoostsOfZeroWhereTheyAreKept_data();
    void leavingCustomSendsBoostsOfZeroWhereTheyAreKept();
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

QTEST_GUILESS_MAIN(TestKeptBoosts)
#include "tst_KeptBoosts.moc"
