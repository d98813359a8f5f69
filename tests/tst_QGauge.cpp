/*
 * Checks a progress bar that clamps wide readings into its range, shows them in a label and picks
 * its chunk colour from a list of limits. Tests build a fresh gauge, set it up before giving it a
 * value, then compare the number, label text or whole style sheet. Functions ending in `_data`
 * supply the rows for the test of the same name. Two helpers make visible what the gauge's public
 * interface does not: how often it is restyled and how many slots listen to it.
 */
#include "AppColors.h"
#include "QGauge.h"

#include <QTest>

#include <limits>
#include <memory>

namespace {

// Counts the style changes a widget goes through: each new style sheet re-polishes it.
class StyleChangeCounter : public QObject {
public:
    // Counting starts here, so style changes made earlier are left out.
    explicit StyleChangeCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::StyleChange)
            ++count;
        // Passing the event on lets the widget restyle as usual while it is watched.
        return false;
    }
};

// Gives the test the number of slots connected to a signal.
class InspectedGauge : public QGauge {
public:
    // `receivers()` is protected in QObject, hence the subclass.
    int valueChangedReceivers() const { return receivers(SIGNAL(valueChanged(int))); }
};

// Each limit is where its colour ends: 71 is green, 72 already yellow, 85 red. The last limit
// equals the maximum, and 95 itself stays red.
void useTemperatureScheme(QGauge& gauge) {
    gauge.setRange(0, 95);
    gauge.setFormat(QString::fromUtf8("%v °C"));
    gauge.setColorScheme(
        {{72, Colors::GREEN.value()}, {85, Colors::YELLOW.value()}, {95, Colors::RED.value()}});
}

QString chunkStyle(const Colors& color) {
    return "QGauge::chunk {background: " + color.value() + ";}";
}

} // namespace

class TestQGauge : public QObject {
    Q_OBJECT

private slots:
    void isStyledAsQGauge();
    void clampsIntoItsRange_data();
    void clampsIntoItsRange();
    void colourFollowsTheScheme_data();
    void colourFollowsTheScheme();
    void beforeTheFirstValue();
    void repeatedLimitKeepsItsPlace();
    void createLabelIsIdempotent();
    void restylesOnlyWhenTheColourChanges();
    void withoutSchemeTheStyleSheetIsLeftAlone();
};

void TestQGauge::isStyledAsQGauge() {
    QGauge gauge;
    QCOMPARE(gauge.objectName(), "QGauge");
    QCOMPARE(gauge.metaObject()->className(), "QGauge");
    QVERIFY(gauge.inherits("QProgressBar"));
}

void TestQGauge::clampsIntoItsRange_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("shown");

    QTest::newRow("inside") << qint64(50) << 50;
    QTest::newRow("at the maximum") << qint64(95) << 95;
    QTest::newRow("above") << qint64(120) << 95;
    QTest::newRow("below") << qint64(-5) << 0;
    // The sum is made in 64 bits, so it does not overflow. Cut down to an int it would turn
    // negative and show 0 instead of 95.
    QTest::newRow("beyond an int") << qint64(std::numeric_limits<int>::max()) + 10 << 95;
    QTest::newRow("far below an int") << std::numeric_limits<qint64>::min() << 0;
}

void TestQGauge::clampsIntoItsRange() {
    QFETCH(qint64, value);
    QFETCH(int, shown);
    QGauge gauge;
    useTemperatureScheme(gauge);
    // Declared after the gauge, the label is deleted first, so a parent could not delete it a
    // second time.
    const std::unique_ptr<QLabel> label(gauge.createLabel());

    gauge.setValue(value);

    QCOMPARE(gauge.value(), shown);
    QCOMPARE(label->text(), QString::number(shown) + QString::fromUtf8(" °C"));
}

void TestQGauge::colourFollowsTheScheme_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("color");

    QTest::newRow("71") << 71 << Colors::GREEN.value();
    QTest::newRow("72") << 72 << Colors::YELLOW.value();
    QTest::newRow("84") << 84 << Colors::YELLOW.value();
    QTest::newRow("85") << 85 << Colors::RED.value();
    QTest::newRow("95") << 95 << Colors::RED.value();
}

void TestQGauge::colourFollowsTheScheme() {
    QFETCH(int, value);
    QFETCH(QString, color);
    QGauge gauge;
    useTemperatureScheme(gauge);

    gauge.setValue(value);

    QCOMPARE(gauge.styleSheet(), "QGauge::chunk {background: " + color + ";}");
}

// Until a value is set the label stays empty rather than showing a zero, yet the first colour of
// the scheme is already applied.
void TestQGauge::beforeTheFirstValue() {
    QGauge gauge;
    useTemperatureScheme(gauge);
    const std::unique_ptr<QLabel> label(gauge.createLabel());

    QCOMPARE(label->text(), QString());
    QCOMPARE(gauge.styleSheet(), chunkStyle(Colors::GREEN));
}

void TestQGauge::repeatedLimitKeepsItsPlace() {
    QGauge gauge;
    gauge.setRange(0, 100);
    // The second 50 replaces the first one's colour without adding a step: 10 gets #333333, and
    // 60, past 50 but below 80, gets #222222.
    gauge.setColorScheme({{50, "#111111"}, {80, "#222222"}, {50, "#333333"}});

    gauge.setValue(10);
    QCOMPARE(gauge.styleSheet(), "QGauge::chunk {background: #333333;}");
    gauge.setValue(60);
    QCOMPARE(gauge.styleSheet(), "QGauge::chunk {background: #222222;}");
}

void TestQGauge::createLabelIsIdempotent() {
    InspectedGauge gauge;
    gauge.setColorScheme({{50, Colors::GREEN.value()}});

    const std::unique_ptr<QLabel> first(gauge.createLabel());
    // This is the same label, so only `first` may own it.
    QLabel* second = gauge.createLabel();

    QCOMPARE(first.get(), second);
    QCOMPARE(gauge.valueChangedReceivers(), 1);
}

void TestQGauge::restylesOnlyWhenTheColourChanges() {
    QGauge gauge;
    useTemperatureScheme(gauge);
    gauge.setValue(40);
    gauge.show(); // a hidden widget is polished only once shown
    StyleChangeCounter restyles(&gauge);

    // 41 to 71 all lie in the green band, so the style sheet must not be set again.
    for (int value = 41; value < 72; ++value)
        gauge.setValue(value);
    QCOMPARE(restyles.count, 0);

    gauge.setValue(72);
    QCOMPARE(restyles.count, 1);
    QCOMPARE(gauge.styleSheet(), chunkStyle(Colors::YELLOW));
}

void TestQGauge::withoutSchemeTheStyleSheetIsLeftAlone() {
    QGauge gauge;
    gauge.setRange(0, 5500);
    gauge.setFormat("%v RPM");
    const std::unique_ptr<QLabel> label(gauge.createLabel());

    // Clamping works without a scheme too: 9000 becomes 5500.
    gauge.setValue(9000);

    QCOMPARE(gauge.styleSheet(), QString());
    QCOMPARE(label->text(), "5500 RPM");
}

QTEST_MAIN(TestQGauge)
#include "tst_QGauge.moc"
