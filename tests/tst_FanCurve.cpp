// A fan's curve, its following without hunting, and each fan's boost in Custom.
#include "CurveFollower.h"
#include "CustomBoosts.h"
#include "FanCurve.h"

#include <QTest>

#include <stdexcept>

using Points = std::vector<FanCurve::Point>;
Q_DECLARE_METATYPE(Points)

namespace {

// These index the setups in the order they are passed to CustomBoosts, so the first setup in each
// constructor call below belongs to CPU.
constexpr int CPU = 0;
constexpr int GPU = 1;

// The text goes through FanCurve::fromText, so a malformed curve throws here, before any boost is
// checked. With followsHotter left false, a fan follows only the temperature of its own index.
FanSetup curveSetup(const char* text, bool followsHotter = false) {
    FanSetup setup;
    setup.control = FanSetup::Control::Curve;
    setup.curve = FanCurve::fromText(text);
    setup.followsHotter = followsHotter;
    return setup;
}

} // namespace

class TestFanCurve : public QObject {
    Q_OBJECT

private slots:
    void boostFollowsTheLinesBetweenPoints_data();
    void boostFollowsTheLinesBetweenPoints();
    void pointsAreKeptInTemperatureOrder();
    void badCurvesAreRefused_data();
    void badCurvesAreRefused();
    void textRoundTrips();
    void boostFallsOnlyAFewDegreesBelowWhereItRose_data();
    void boostFallsOnlyAFewDegreesBelowWhereItRose();
    void eachFanFollowsItsOwnTemperatureOrTheHotter();
    void aCurveWithoutATemperatureHasNoBoostYet();
};

void TestFanCurve::boostFollowsTheLinesBetweenPoints_data() {
    QTest::addColumn<int>("temperature");
    QTest::addColumn<int>("boost");

    // The standard curve: 50 -> 0, 70 -> 40, 85 -> 120.
    QTest::newRow("far below the first point") << 0 << 0;
    QTest::newRow("at the first point") << 50 << 0;
    // Halfway from 50 to 70 gives half of the 40 boost points: 40 * 10 / 20 = 20.
    QTest::newRow("between the first two") << 60 << 20;
    QTest::newRow("one degree above the first point") << 51 << 2;
    QTest::newRow("at a middle point") << 70 << 40;
    QTest::newRow("rounded to the nearest") << 72 << 51; // 40 + 80 * 2 / 15 = 50.67
    QTest::newRow("on the steep part") << 80 << 93;      // 40 + 80 * 10 / 15 = 93.3
    QTest::newRow("at the last point") << 85 << 120;
    QTest::newRow("beyond the last point") << 150 << 120;
}

void TestFanCurve::boostFollowsTheLinesBetweenPoints() {
    QFETCH(int, temperature);
    QFETCH(int, boost);
    QCOMPARE(FanCurve::standard().boostAt(temperature), boost);
}

// The points are given hottest first, so equality with the standard curve holds only if the
// constructor sorts them. The boost at 60 then shows that interpolation uses the sorted
// neighbours.
void TestFanCurve::pointsAreKeptInTemperatureOrder() {
    const FanCurve curve({{85, 120}, {50, 0}, {70, 40}});
    QCOMPARE(curve, FanCurve::standard());
    QCOMPARE(curve.boostAt(60), 20);
}

void TestFanCurve::badCurvesAreRefused_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("one point") << "50:0";
    // Each point is valid and in order here, so the count alone must cause the refusal.
    QTest::newRow("nine points") << "10:0 20:0 30:0 40:0 50:0 60:0 70:0 80:0 90:0";
    // 151 is one past the highest temperature accepted; 150 is used as a valid last point further
    // down.
    QTest::newRow("too hot") << "50:0 151:120";
    QTest::newRow("below zero") << "-1:0 50:120";
    QTest::newRow("boost too high") << "50:0 85:121";
    QTest::newRow("boost below zero") << "50:-5 85:120";
    QTest::newRow("two points at one temperature") << "50:0 50:40 85:120";
    QTest::newRow("no colon") << "50 0 85 120";
    QTest::newRow("not a number") << "50:zero 85:120";
    QTest::newRow("trailing text") << "50:0 85:120x";
    QTest::newRow("empty") << "";
    // The number does not fit a 32-bit int. The parser must still report std::invalid_argument:
    // std::out_of_range, which std::stoi throws on overflow, does not derive from it and would
    // fail the check.
    QTest::newRow("beyond an int") << "50:0 99999999999:120";
}

void TestFanCurve::badCurvesAreRefused() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, FanCurve::fromText(text.toStdString()));
}

void TestFanCurve::textRoundTrips() {
    // Leading, trailing and repeated blanks and a tab all count as separators, while text() writes
    // sorted points with single spaces.
    const FanCurve curve = FanCurve::fromText(" 85:120  50:0\t70:40 ");
    QCOMPARE(curve.text(), "50:0 70:40 85:120");
    QCOMPARE(FanCurve::fromText(curve.text()), curve);
}

void TestFanCurve::boostFallsOnlyAFewDegreesBelowWhereItRose_data() {
    QTest::addColumn<QList<int>>("temperatures");
    QTest::addColumn<QList<int>>("boosts");

    // On the standard curve, 2 boost points a degree from 50 to 70 °C.
    QTest::newRow("rises at once") << QList<int>{50, 60, 70} << QList<int>{0, 20, 40};
    QTest::newRow("holds within the band")
        << QList<int>{70, 69, 68, 67, 66} << QList<int>{40, 40, 40, 40, 40};
    // A falling boost is read from the curve 4 degrees above the temperature: 65 gives the boost
    // at 69, which is 38, and 60 gives the boost at 64, which is 28.
    QTest::newRow("falls below the band, still lagging")
        << QList<int>{70, 65, 60} << QList<int>{40, 38, 28};
    // At 67 the curve 4 degrees up would give 42, more than the 40 held, so 40 stays. At 71 the
    // curve itself gives 45.33, above 40, so the boost rises at once.
    QTest::newRow("rises again from where it held")
        << QList<int>{70, 67, 71} << QList<int>{40, 40, 45};
    QTest::newRow("a small wobble never moves it")
        << QList<int>{60, 58, 60, 58, 60} << QList<int>{20, 20, 20, 20, 20};
    // 40 plus the 4 degrees of lag is still below the first point at 50, so the lag cannot keep
    // the fan from reaching 0.
    QTest::newRow("a fall to idle reaches the curve's floor")
        << QList<int>{85, 40} << QList<int>{120, 0};
}

void TestFanCurve::boostFallsOnlyAFewDegreesBelowWhereItRose() {
    QFETCH(QList<int>, temperatures);
    QFETCH(QList<int>, boosts);
    // QTest calls this function once per data row, so each row starts with a follower that holds
    // no earlier boost.
    CurveFollower follower;
    QList<int> followed;
    for (const int temperature : temperatures)
        followed << follower.follow(FanCurve::standard(), temperature);
    QCOMPARE(followed, boosts);

    // After a reset the first reading is taken straight from the curve. Without it, a follower
    // still holding 40 from 70 degrees would give the boost at 54, which is 8, instead of 0.
    follower.reset();
    QCOMPARE(follower.follow(FanCurve::standard(), 50), 0);
}

void TestFanCurve::eachFanFollowsItsOwnTemperatureOrTheHotter() {
    // On these curves the boost equals the temperature, so each expected value shows directly
    // which reading was used and how far it lags.
    CustomBoosts boosts({curveSetup("0:0 100:100"), curveSetup("0:0 100:100", true)});

    boosts.follow(/*cpu*/ 80, /*gpu*/ 50, 1);
    QCOMPARE(boosts.boost(CPU), 80);
    QCOMPARE(boosts.boost(GPU), 80); // the hotter, the CPU's

    boosts.follow(/*cpu*/ 40, /*gpu*/ 90, 1);
    QCOMPARE(boosts.boost(CPU), 44); // falls, lagging the hysteresis behind
    QCOMPARE(boosts.boost(GPU), 90);

    // A missing reading leaves each curve where it was.
    boosts.follow(std::nullopt, 95, 1);
    QCOMPARE(boosts.boost(CPU), 44);
    QCOMPARE(boosts.boost(GPU), 90);

    // Readings far beyond the curve's range are taken at its ends.
    boosts.follow(1'000'000'000'000, -40, 1);
    QCOMPARE(boosts.boost(CPU), 100);

    // Replacing the setup takes effect without another follow(): the fixed boost is there at once
    // and the curve's 90 is gone.
    FanSetup manual;
    manual.boost = 33;
    boosts.setSetup(GPU, manual);
    QVERIFY(!boosts.followsTemperature(GPU));
    QCOMPARE(boosts.boost(GPU), 33);
}

void TestFanCurve::aCurveWithoutATemperatureHasNoBoostYet() {
    // The curve is flat at 17, so any temperature would give the same boost. It is still nullopt
    // until a reading arrives, whereas the default setup has its boost from the start.
    CustomBoosts boosts({FanSetup{}, curveSetup("0:17 150:17")});
    QCOMPARE(boosts.boost(CPU), FanSetup::DEFAULT_BOOST);
    QCOMPARE(boosts.boost(GPU), std::nullopt);
    boosts.follow(50, 50, 1);
    QCOMPARE(boosts.boost(GPU), 17);
    // A restart drops the followed boost but keeps the setups, so the curve waits for a reading
    // again.
    boosts.restart();
    QCOMPARE(boosts.boost(GPU), std::nullopt);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFanCurve)
#include "tst_FanCurve.moc"
