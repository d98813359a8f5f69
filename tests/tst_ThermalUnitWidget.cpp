/*
 * Checks a panel that has a temperature gauge, a fan gauge and a fan slider: its layout, its
 * clamping, its delayed callback and its repainting. The tests reach the inner widgets by their
 * cell in the panel's grid, drive the panel through its setters or the slider itself, and read
 * labels, values and tooltips back. A slider move starts a single-shot timer, so the callback
 * tests run the event loop and wait in real time. The repaint test compares pictures of two styled
 * windows, one that went from an old reading to a new one and one that only ever had the new one.
 */
#include "AppColors.h"
#include "AppStyle.h"
#include "QGauge.h"
#include "ScreenPictures.h"
#include "ThermalUnitWidget.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <limits>

namespace {

// The GPU panel as the window builds it, with accessors to what it shows.
struct Panel {
    Panel() : widget(nullptr, "GPU", {0, 95}, std::make_pair(72, 85), {0, 5500}, {120, 20}) {
        widget.speedSliderChanged([this] { ++callbacks; });
    }
    // Only for cells that hold a widget: itemAtPosition gives null for an empty cell. A change to
    // the panel's grid therefore has to be followed in the row and column numbers used by the
    // tests.
    QWidget* at(int row, int column) {
        return static_cast<QGridLayout*>(widget.layout())->itemAtPosition(row, column)->widget();
    }
    // The cast is unchecked, so the cell must hold a QLabel: the title, the two readings, the
    // slider's caption or its number.
    QString textAt(int row, int column) { return static_cast<QLabel*>(at(row, column))->text(); }
    QSlider* slider() { return static_cast<QSlider*>(at(3, 0)); }
    // Found among the panel's children by type alone, which is clear only while the panel has a
    // single QTimer.
    QTimer* debounce() { return widget.findChild<QTimer*>(); }

    ThermalUnitWidget widget;
    int callbacks = 0;
};

// The GPU panel in a window styled as the program's.
struct StyledPanel {
    StyledPanel() {
        window.setStyleSheet(appStyleSheet());
        // The same width for each StyledPanel, so that the pictures of two of them can be compared
        // pixel by pixel.
        window.setFixedWidth(300);
        (new QHBoxLayout(&window))->addWidget(&panel.widget);
    }
    void paintPass() { ScreenPictures::paintPass(window); }
    void show(int temp, int rpm) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A panel drawn afresh is never shown, so it never has the keyboard focus, whose frame
        // some styles (Windows') draw around the slider.
        if (QWidget* focused = window.focusWidget())
            focused->clearFocus();
        // The panel is painted once without a reading, so that even the first reading is drawn
        // over something already on screen.
        paintPass();
        shows(temp, rpm);
    }
    // Both values are set before the one paint pass, which then has to cover the changes to both
    // rows.
    void shows(int temp, int rpm) {
        panel.widget.setTemp(temp);
        panel.widget.setFanRPM(rpm);
        paintPass();
    }
    QImage onScreen() const { return ScreenPictures::onScreen(window); }
    QImage drawnAfresh() { return ScreenPictures::drawnAfresh(window); }

    // Must stay declared before the panel. The layout makes this window the parent of the panel's
    // widget, which is a member and not on the heap: destroyed first, the widget takes itself off
    // the window's children, and the window does not try to delete it.
    QWidget window;
    Panel panel;
};

} // namespace

class TestThermalUnitWidget : public QObject {
    Q_OBJECT

private slots:
    void laysOutTitleGaugesAndSlider();
    void setSpeedSliderDefaultsAndClamps_data();
    void setSpeedSliderDefaultsAndClamps();
    void labelsShowValueAndUnits();
    void severalMovesGiveOneCallbackAfterTheLast();
    void spacedMovesGiveOneCallbackHalfASecondAfterTheLast();
    void blockedPanelStartsNoDebounce();
    void withoutCallbackNothingHappens();
    void disablesTheSlider();
    void theBoostShowsAsANumberHoweverItIsSet_data();
    void theBoostShowsAsANumberHoweverItIsSet();
    void theBoostShowsAsANumberWhileTheUserMovesIt_data();
    void theBoostShowsAsANumberWhileTheUserMovesIt();
    void aNewReadingShowsAsIfDrawnAfresh_data();
    void aNewReadingShowsAsIfDrawnAfresh();
};

void TestThermalUnitWidget::laysOutTitleGaugesAndSlider() {
    Panel panel;

    QCOMPARE(panel.textAt(0, 0), "GPU");
    auto* temp = qobject_cast<QGauge*>(panel.at(1, 0));
    auto* fan = qobject_cast<QGauge*>(panel.at(2, 0));
    QVERIFY(temp && fan);
    QCOMPARE(temp->maximum(), 95);
    QCOMPARE(fan->maximum(), 5500);
    QVERIFY(!temp->isTextVisible());
    // The temperature bar is already green before any reading arrives; the fan's bar has no style
    // sheet of its own.
    QCOMPARE(temp->styleSheet(), "QGauge::chunk {background: " + Colors::GREEN.value() + ";}");
    QCOMPARE(fan->styleSheet(), QString());
    QCOMPARE(panel.slider()->maximum(), 120);
    QCOMPARE(panel.slider()->tickInterval(), 20);
    QCOMPARE(panel.slider()->tickPosition(), QSlider::TicksBelow);
    QCOMPARE(panel.textAt(3, 1), "Fan Speed");
    QCOMPARE(panel.debounce()->interval(), 500);
    QVERIFY(panel.debounce()->isSingleShot());
}

void TestThermalUnitWidget::setSpeedSliderDefaultsAndClamps_data() {
    QTest::addColumn<std::optional<int>>("value");
    QTest::addColumn<int>("expected");

    // No value means the middle of the range: 120 / 2 = 60.
    QTest::newRow("midpoint") << std::optional<int>() << 60;
    QTest::newRow("inside") << std::optional<int>(100) << 100;
    QTest::newRow("above") << std::optional<int>(150) << 120;
    QTest::newRow("below") << std::optional<int>(-3) << 0;
}

void TestThermalUnitWidget::setSpeedSliderDefaultsAndClamps() {
    QFETCH(std::optional<int>, value);
    QFETCH(int, expected);
    Panel panel;

    panel.widget.setSpeedSlider(value);

    QCOMPARE(panel.widget.getSpeedSlider(), expected);
}

void TestThermalUnitWidget::labelsShowValueAndUnits() {
    Panel panel;
    QCOMPARE(panel.textAt(1, 1), QString());
    QCOMPARE(panel.textAt(2, 1), QString());

    panel.widget.setTemp(64);
    panel.widget.setFanRPM(7000);

    // The text is clamped like the bar: 7000 RPM reads as the gauge's maximum, 5500.
    QCOMPARE(panel.textAt(1, 1), QString::fromUtf8("64 °C"));
    QCOMPARE(panel.textAt(2, 1), "5500 RPM");

    // The clamp has to come before any narrowing to int: the largest qint64 cut to 32 bits is -1,
    // which would not read as 95.
    panel.widget.setTemp(std::numeric_limits<qint64>::max());
    QCOMPARE(panel.textAt(1, 1), QString::fromUtf8("95 °C"));
}

void TestThermalUnitWidget::severalMovesGiveOneCallbackAfterTheLast() {
    Panel panel;

    // No event loop runs between these moves, so the timer cannot fire before the checks that it
    // is active and that nothing was called yet.
    for (const int value : {10, 20, 30})
        panel.slider()->setValue(value);

    QVERIFY(panel.debounce()->isActive());
    QCOMPARE(panel.callbacks, 0);
    QTRY_COMPARE_WITH_TIMEOUT(panel.callbacks, 1, 5000);
    // Long enough for a second callback to arrive, if one of the earlier moves had left one
    // pending.
    QTest::qWait(2 * ThermalUnitWidget::DEBOUNCE_MS);
    QCOMPARE(panel.callbacks, 1);
}

void TestThermalUnitWidget::spacedMovesGiveOneCallbackHalfASecondAfterTheLast() {
    Panel panel;
    QElapsedTimer clock;
    clock.start();
    QList<qint64> moves;
    QList<qint64> callbacks;
    panel.widget.speedSliderChanged([&] { callbacks.append(clock.elapsed()); });

    // A person dragging the slider: a move every 200 ms, for longer than the delay.
    // Each move's time is taken before it: the delay starts while the slider takes the value,
    // which a slow build may take a while to do.
    for (const int value : {10, 20, 30, 40, 50}) {
        moves.append(clock.elapsed());
        panel.slider()->setValue(value);
        QTest::qWait(200);
    }
    // A callback alone is not enough to go on: after a long gap it may belong to an earlier burst
    // while the timer still runs for the last move.
    QTRY_VERIFY_WITH_TIMEOUT(!callbacks.isEmpty() && !panel.debounce()->isActive(), 5000);
    QTest::qWait(2 * ThermalUnitWidget::DEBOUNCE_MS);

    // On a busy machine the moves may come further apart: each gap of the delay or more ends a
    // burst of moves, and each burst gets its callback.
    int bursts = 1;
    for (qsizetype i = 1; i < moves.size(); ++i) {
        const qint64 gap = moves[i] - moves[i - 1];
        // With a gap this near the delay, either outcome is possible, so the number of callbacks
        // cannot be foretold.
        if (gap > 400 && gap < 600)
            QSKIP("the machine was too busy to keep the moves apart as planned");
        // Moves at 0, 200, 400, 1100 and 1300 ms have gaps of 200, 200, 700 and 200: one gap
        // reaches the delay, which makes two bursts.
        bursts += gap >= ThermalUnitWidget::DEBOUNCE_MS ? 1 : 0;
    }
    QCOMPARE(callbacks.size(), bursts);
    // None comes sooner than the delay after the last move before it (a coarse timer may fire
    // up to 5 % early).
    for (const qint64 callback : callbacks) {
        // The moves are in rising order, so the loop ends on the latest one not after the
        // callback. With moves up to 800 and a callback at 1300 the difference is 500, against a
        // bound of 475 for a delay of 500.
        qint64 lastMove = 0;
        for (const qint64 move : moves)
            lastMove = move <= callback ? move : lastMove;
        QCOMPARE_GE(callback - lastMove, ThermalUnitWidget::DEBOUNCE_MS * 95 / 100);
    }
}

void TestThermalUnitWidget::blockedPanelStartsNoDebounce() {
    Panel panel;

    // The signals of the panel are blocked, not those of the slider: the value must still be
    // taken, only without a callback to follow.
    panel.widget.blockSignals(true);
    panel.widget.setSpeedSlider(100);
    panel.widget.blockSignals(false);

    QCOMPARE(panel.widget.getSpeedSlider(), 100);
    QVERIFY(!panel.debounce()->isActive());
    QTest::qWait(2 * ThermalUnitWidget::DEBOUNCE_MS);
    QCOMPARE(panel.callbacks, 0);
}

void TestThermalUnitWidget::withoutCallbackNothingHappens() {
    ThermalUnitWidget widget(nullptr, "CPU", {0, 110}, std::nullopt, {0, 5500}, {120, 20});

    widget.setSpeedSlider(30);
    auto* debounce = widget.findChild<QTimer*>();
    // The timer starts even with no callback set, so its running out has to cope with there being
    // none.
    QVERIFY(debounce->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!debounce->isActive(), 5000);
    QCOMPARE(widget.getSpeedSlider(), 30);
}

void TestThermalUnitWidget::disablesTheSlider() {
    Panel panel;

    panel.widget.setSpeedDisabled(true);
    QVERIFY(!panel.slider()->isEnabled());
    panel.widget.setSpeedDisabled(false);
    QVERIFY(panel.slider()->isEnabled());
}

void TestThermalUnitWidget::theBoostShowsAsANumberHoweverItIsSet_data() {
    QTest::addColumn<bool>("set");
    QTest::addColumn<std::optional<int>>("value");
    QTest::addColumn<bool>("silenced");
    QTest::addColumn<QString>("number");

    QTest::newRow("as made") << false << std::optional<int>() << false << "0";
    QTest::newRow("from code") << true << std::optional<int>(97) << false << "97";
    // As the window sets the boost the controller shows.
    QTest::newRow("from code, the panel silenced")
        << true << std::optional<int>(97) << true << "97";
    QTest::newRow("the midpoint") << true << std::optional<int>() << false << "60";
    QTest::newRow("beyond the top") << true << std::optional<int>(150) << false << "120";
}

void TestThermalUnitWidget::theBoostShowsAsANumberHoweverItIsSet() {
    QFETCH(bool, set);
    QFETCH(std::optional<int>, value);
    QFETCH(bool, silenced);
    QFETCH(QString, number);
    Panel panel;

    if (set) {
        // With false this changes nothing, so one path serves the silenced and the plain rows.
        panel.widget.blockSignals(silenced);
        panel.widget.setSpeedSlider(value);
        panel.widget.blockSignals(false);
    }

    QCOMPARE(panel.textAt(3, 1), "Fan Speed");
    QCOMPARE(panel.textAt(3, 2), number);
    QCOMPARE(panel.slider()->toolTip(), "Boost " + number + " of 120");
}

void TestThermalUnitWidget::theBoostShowsAsANumberWhileTheUserMovesIt_data() {
    QTest::addColumn<int>("key"); // none: a drag to the right end
    QTest::addColumn<int>("boost");

    // From 60.
    QTest::newRow("Right") << int(Qt::Key_Right) << 61;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 70;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0;
    QTest::newRow("End") << int(Qt::Key_End) << 120;
    QTest::newRow("dragged to the right end") << 0 << 120;
}

void TestThermalUnitWidget::theBoostShowsAsANumberWhileTheUserMovesIt() {
    QFETCH(int, key);
    QFETCH(int, boost);
    Panel panel;
    panel.widget.setSpeedSlider(60);
    panel.widget.show();
    // The slider gets its final size from the layout once shown, and the mouse positions below are
    // worked out from that size.
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
    QSlider* slider = panel.slider();
    const QPoint middle = slider->rect().center();
    const QPoint rightEnd(slider->width() - 1, middle.y());

    if (key) {
        QTest::keyClick(slider, static_cast<Qt::Key>(key));
    } else {
        // The handle is in the middle at 60 of 120.
        QTest::mousePress(slider, Qt::LeftButton, {}, middle);
        QTest::mouseMove(slider, rightEnd);
    }

    // While the handle is still held.
    QCOMPARE(slider->value(), boost);
    QCOMPARE(panel.textAt(3, 2), QString::number(boost));
    QCOMPARE(slider->toolTip(), QString("Boost %1 of 120").arg(boost));
    if (!key)
        QTest::mouseRelease(slider, Qt::LeftButton, {}, rightEnd);
}

void TestThermalUnitWidget::aNewReadingShowsAsIfDrawnAfresh_data() {
    QTest::addColumn<int>("tempBefore");
    QTest::addColumn<int>("rpmBefore");
    QTest::addColumn<int>("temp");
    QTest::addColumn<int>("rpm");

    QTest::newRow("a last digit") << 41 << 4012 << 42 << 4018;
    QTest::newRow("a first digit") << 41 << 4012 << 51 << 5012;
    QTest::newRow("a shorter text") << 41 << 4000 << 9 << 900;
    QTest::newRow("a longer text") << 9 << 900 << 41 << 4000;
    // 72 is the lower of the panel's two temperature limits. The fan's speed stays the same, so
    // only the temperature row changes.
    QTest::newRow("into the next colour") << 71 << 4000 << 72 << 4000;
    // Both new values lie beyond their gauges and end at 95 °C and 5500 RPM.
    QTest::newRow("clamped") << 80 << 5400 << 130 << 9000;
    QTest::newRow("the same") << 60 << 3000 << 60 << 3000;
}

// What the panel shows on screen, painted pass by pass, against the panel drawn afresh with the
// new reading: a glyph, a digit's background or a part of a bar left behind shows.
void TestThermalUnitWidget::aNewReadingShowsAsIfDrawnAfresh() {
    QFETCH(int, tempBefore);
    QFETCH(int, rpmBefore);
    QFETCH(int, temp);
    QFETCH(int, rpm);
    StyledPanel live;
    live.show(tempBefore, rpmBefore);
    StyledPanel reference;
    // This window is never shown and never holds the old reading, so its picture cannot contain
    // remains of it.
    reference.shows(temp, rpm);

    live.shows(temp, rpm);

    QCOMPARE(live.onScreen(), reference.drawnAfresh());
}

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestThermalUnitWidget)
#include "tst_ThermalUnitWidget.moc"
