/*
 * Checks a gauge built on QProgressBar, partly by its values, texts and style sheets and partly
 * against the toolkit's own bar. The value tests set a range, a format and colour limits, push
 * readings in and compare the number, the label and the chunk's colour. The painting tests put the
 * gauge in a styled window, run paint passes one at a time, and compare paint counts or whole
 * pictures with a twin that the style alone draws. The counters are installed after the widget is
 * shown, or its first polish and paint would be counted too.
 */
#include "AppColors.h"
#include "AppStyle.h"
#include "QGauge.h"
#include "ScreenPictures.h"

#include <QScreen>
#include <QTest>

#include <limits>
#include <memory>

namespace {

// Counts the style changes a widget goes through: each new style sheet re-polishes it.
class StyleChangeCounter : public QObject {
public:
    // Watching through an event filter leaves the widget's class as it is, so the gauge under test
    // is the real one.
    explicit StyleChangeCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::StyleChange)
            ++count;
        // False passes the event on: the widget still restyles itself while it is being counted.
        return false;
    }
};

// Gives the test the number of slots connected to a signal.
class InspectedGauge : public QGauge {
public:
    // receivers() is protected in QObject, hence the subclass. It finds the signal by its
    // signature text, so the parameter type is part of the lookup.
    int valueChangedReceivers() const { return receivers(SIGNAL(valueChanged(int))); }
};

// A limit ends its colour's band without belonging to it: 71 is green, 72 to 84 are yellow, 85 and
// up are red. The last limit equals the maximum, and 95 itself is still red.
void useTemperatureScheme(QGauge& gauge) {
    gauge.setRange(0, 95);
    gauge.setFormat(QString::fromUtf8("%v °C"));
    gauge.setColorScheme(
        {{72, Colors::GREEN.value()}, {85, Colors::YELLOW.value()}, {95, Colors::RED.value()}});
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A gauge drawn as a plain progress bar is, by the style alone over its holder's background: the
// look the gauge must keep.
class StyleDrawnGauge : public QGauge {
public:
    // With the attribute off, Qt fills in the background before paintEvent runs, so whatever the
    // style leaves unpainted shows the holder behind it.
    StyleDrawnGauge() { setAttribute(Qt::WA_OpaquePaintEvent, false); }

protected:
    // Goes past QGauge's painting straight to the toolkit's, which makes this the reference
    // picture.
    void paintEvent(QPaintEvent* event) override { QProgressBar::paintEvent(event); }
};

// A window styled as the program's, holding one gauge of a panel's size.
struct Holder {
    // setParent hands the gauge to the window, which deletes it, so callers pass a fresh object
    // and do not delete it. The size is fixed because the paint tests reckon in pixels of a bar
    // 200 wide.
    explicit Holder(QGauge* held) : gauge(held) {
        window.setStyleSheet(appStyleSheet());
        window.setFixedSize(220, 40);
        gauge->setParent(&window);
        gauge->setTextVisible(false);
        gauge->setGeometry(10, 10, 200, 20);
    }
    void show() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Uses up the paints that showing the window leaves pending, so that a counter installed
        // afterwards starts from a settled picture.
        paintPass();
    }
    void paintPass() { ScreenPictures::paintPass(window); }
    QImage onScreen() const { return ScreenPictures::onScreen(window); }
    QImage drawnAfresh() { return ScreenPictures::drawnAfresh(window); }

    QWidget window;
    QGauge* gauge;
};

void useFanRange(QGauge& gauge) {
    gauge.setRange(0, 5500);
    gauge.setFormat("%v RPM");
}

// A value a test does not set.
constexpr int NO_VALUE = std::numeric_limits<int>::min();

// Style sheets are compared as text, so the spacing here has to match the gauge's character for
// character.
QString chunkStyle(const Colors& color) {
    return "QGauge::chunk {background: " + color.value() + ";}";
}

} // namespace

// Qt Test runs the private slots in their order here. A slot ending in _data fills a table first,
// and its namesake then runs once for each row.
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
    void paintsInTheNextPassOnlyWhenTheChunkMoves_data();
    void paintsInTheNextPassOnlyWhenTheChunkMoves();
    void everyValueShowsAsTheStyleDrawsIt_data();
    void everyValueShowsAsTheStyleDrawsIt();
    void followsARestyleOfItsWindow();
    void textIsTheToolkitsText_data();
    void textIsTheToolkitsText();
    void textFollowsFormatRangeAndLocale();
};

void TestQGauge::isStyledAsQGauge() {
    QGauge gauge;
    QCOMPARE(gauge.objectName(), "QGauge");
    // A selector such as QGauge::chunk matches the class name in the meta-object. Without a
    // meta-object of its own the gauge would answer QProgressBar here and the selector would miss
    // it.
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
    // 2147483657 cut down to 32 bits would be -2147483639 and clamp to 0. Expecting 95 shows that
    // the clamping comes before the narrowing.
    QTest::newRow("beyond an int") << qint64(std::numeric_limits<int>::max()) + 10 << 95;
    QTest::newRow("far below an int") << std::numeric_limits<qint64>::min() << 0;
}

void TestQGauge::clampsIntoItsRange() {
    QFETCH(qint64, value);
    QFETCH(int, shown);
    QGauge gauge;
    useTemperatureScheme(gauge);
    // Made before the value is set, so the text checked below has arrived through the gauge's
    // change and not at the label's creation.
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

void TestQGauge::beforeTheFirstValue() {
    QGauge gauge;
    useTemperatureScheme(gauge);
    const std::unique_ptr<QLabel> label(gauge.createLabel());

    // With a range and a format but no value the text is empty, while the bar already wears the
    // colour of the lowest band.
    QCOMPARE(label->text(), QString());
    QCOMPARE(gauge.styleSheet(), chunkStyle(Colors::GREEN));
}

void TestQGauge::repeatedLimitKeepsItsPlace() {
    QGauge gauge;
    gauge.setRange(0, 100);
    // The second 50 replaces the colour of the first but not its position. 10 therefore takes
    // #333333, and 60, past 50 and under 80, takes #222222.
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
    // The second call returns the same label, so it is held by a plain pointer: the first one owns
    // it, and two owners would delete it twice.
    QLabel* second = gauge.createLabel();

    QCOMPARE(first.get(), second);
    QCOMPARE(gauge.valueChangedReceivers(), 1);
}

void TestQGauge::restylesOnlyWhenTheColourChanges() {
    QGauge gauge;
    useTemperatureScheme(gauge);
    gauge.setValue(40);
    gauge.show(); // a hidden widget is polished only once shown
    // Installed after show(), so the polish that comes with showing is not counted. The values 41
    // to 71 stay in the green band and may not restyle; 72 enters the yellow one and restyles
    // once.
    StyleChangeCounter restyles(&gauge);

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

    gauge.setValue(9000);

    QCOMPARE(gauge.styleSheet(), QString());
    QCOMPARE(label->text(), "5500 RPM");
}

void TestQGauge::paintsInTheNextPassOnlyWhenTheChunkMoves_data() {
    // A value's chunk ends at value * 198 / 5500 pixels: 1000 gives 36.0 and 1010 gives 36.4, the
    // same pixel, while 1100 gives 39.6 and has to be painted. 9000 clamps to the 5500 already
    // shown, and -20 to 0.
    QTest::addColumn<int>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<int>("paints");

    // The bar's inside is 198 pixels wide: 27.8 RPM a pixel.
    QTest::newRow("within a pixel") << 1000 << qint64(1010) << 0;
    QTest::newRow("the same value") << 1000 << qint64(1000) << 0;
    QTest::newRow("beyond the maximum, at it") << 5500 << qint64(9000) << 0;
    QTest::newRow("a few pixels on") << 1000 << qint64(1100) << 1;
    QTest::newRow("down") << 1000 << qint64(100) << 1;
    QTest::newRow("to the maximum") << 5000 << qint64(5500) << 1;
    QTest::newRow("to the minimum") << 500 << qint64(-20) << 1;
}

void TestQGauge::paintsInTheNextPassOnlyWhenTheChunkMoves() {
    QFETCH(int, from);
    QFETCH(qint64, to);
    QFETCH(int, paints);
    Holder holder(new QGauge);
    useFanRange(*holder.gauge);
    holder.gauge->setValue(from);
    holder.show();
    PaintCounter painted(holder.gauge);

    holder.gauge->setValue(to);
    QCOMPARE(painted.count, 0); // not at once, in a pass of its own
    holder.paintPass();
    QCOMPARE(painted.count, paints);
    // A second pass without a new value must add nothing, which would catch a gauge that keeps
    // asking for paints.
    holder.paintPass();
    QCOMPARE(painted.count, paints);
}

void TestQGauge::everyValueShowsAsTheStyleDrawsIt_data() {
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<int>("step");

    QTest::newRow("temperature, up and down through its colours") << true << 1;
    // 7 RPM is about a quarter of a pixel, so the run holds steps that move the chunk as well as
    // steps that do not.
    QTest::newRow("fan speed") << false << 7;
}

// The gauge on screen, painted pass by pass a reading at a time, against a bar drawn afresh by
// the style with the same reading: a paint left out, a part painted wrong or a background it does
// not cover all show.
void TestQGauge::everyValueShowsAsTheStyleDrawsIt() {
    QFETCH(bool, temperature);
    QFETCH(int, step);
    Holder live(new QGauge);
    Holder reference(new StyleDrawnGauge);
    for (QGauge* gauge : {live.gauge, reference.gauge}) {
        if (temperature)
            useTemperatureScheme(*gauge);
        else
            useFanRange(*gauge);
    }
    live.show();
    QCOMPARE(live.onScreen(), reference.drawnAfresh()); // before the first value

    std::vector<int> values;
    for (int value = 0; value <= live.gauge->maximum(); value += step)
        values.push_back(value);
    values.insert(values.end(), values.rbegin(), values.rend());
    for (const int value : values) {
        live.gauge->setValue(value);
        reference.gauge->setValue(value);
        live.paintPass();
        // The live window keeps what earlier passes left on it, while the reference is drawn
        // whole, so a leftover from an earlier value shows as a difference. Stopping at the first
        // one names the value.
        if (live.onScreen() != reference.drawnAfresh())
            QFAIL(qPrintable(QString("differs at %1").arg(value)));
    }
}

// The pictures the gauge keeps of itself are those of the window's style sheet of the moment.
void TestQGauge::followsARestyleOfItsWindow() {
    Holder live(new QGauge);
    Holder reference(new StyleDrawnGauge);
    for (QGauge* gauge : {live.gauge, reference.gauge})
        useTemperatureScheme(*gauge);
    live.show();
    // 30, 40 and 60 are green and 80 is yellow. 60 comes last, and it is the one value the
    // reference needs.
    for (const int value : {30, 40, 80, 60}) { // painted a few times, in two colours
        live.gauge->setValue(value);
        live.paintPass();
    }
    // Standing last, the added rule wins over an earlier one of equal weight, so both bars must
    // take the new background.
    const QString restyled = appStyleSheet() + " QGauge{background-color: #123456;}";

    for (Holder* holder : {&live, &reference})
        holder->window.setStyleSheet(restyled);
    reference.gauge->setValue(60);
    live.paintPass();

    QCOMPARE(live.onScreen(), reference.drawnAfresh());
}

void TestQGauge::textIsTheToolkitsText_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QLocale>("locale");

    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    QTest::newRow("degrees") << QString::fromUtf8("%v °C") << 95 << 72 << c;
    // With a separator the German text would read 5.500; the toolkit's bar leaves it out, and so
    // must the gauge.
    QTest::newRow("no group separator") << "%v RPM" << 5500 << 5500 << german;
    QTest::newRow("the locale's digits") << "%v RPM" << 5500 << 1234 << arabic;
    QTest::newRow("at the minimum") << "%v RPM" << 5500 << 0 << c;
    QTest::newRow("percent") << "%p%" << 5500 << 2750 << c;
    QTest::newRow("value of steps") << "%v of %m" << 95 << 20 << c;
    QTest::newRow("a literal percent sign") << "%v %%" << 95 << 20 << c;
    QTest::newRow("the value twice") << "%v/%v" << 95 << 20 << c;
    QTest::newRow("no value yet") << "%v RPM" << 5500 << NO_VALUE << c;
    // A negative maximum turns the range round: -95 gives -95 to 0.
    QTest::newRow("below zero") << QString::fromUtf8("%v °C") << -95 << -20 << c;
}

void TestQGauge::textIsTheToolkitsText() {
    QFETCH(QString, format);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QLocale, locale);
    QGauge gauge;
    QProgressBar plain;
    // These setters are not virtual, so through the base pointer both bars get QProgressBar's own.
    // The gauge's text has to be right even when its own setValue was bypassed.
    for (QProgressBar* bar : {static_cast<QProgressBar*>(&gauge), &plain}) {
        bar->setLocale(locale);
        bar->setRange(std::min(0, maximum), std::max(0, maximum));
        bar->setFormat(format);
        bar->setTextVisible(false);
        if (value != NO_VALUE)
            bar->setValue(value);
    }

    QCOMPARE(gauge.text(), plain.text());
}

void TestQGauge::textFollowsFormatRangeAndLocale() {
    QGauge gauge;
    useTemperatureScheme(gauge);
    gauge.setValue(50);
    QCOMPARE(gauge.text(), QString::fromUtf8("50 °C"));

    // No new value is set from here on, so a text remembered from the call before would show up as
    // a mismatch.
    gauge.setFormat("%v RPM");
    QCOMPARE(gauge.text(), "50 RPM");
    gauge.setLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
    QCOMPARE(gauge.text(), QLocale(QLocale::Arabic, QLocale::Egypt).toString(50) + " RPM");
    gauge.setRange(60, 95); // 50 is out of it: the bar has no value any more
    QCOMPARE(gauge.text(), QString());
}

// Makes a main() with a QApplication, which widgets need. The moc output is included below because
// the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestQGauge)
#include "tst_QGauge.moc"
