// The curve editor as a person uses it: points dragged, added and removed with the mouse, picked
// and moved from the keyboard, the curve kept valid throughout, the numbers of the picked point
// and of the fan now, a fan on its slider switched to its curve by an edit, the dialog used from
// the keyboard alone, the setup it gives back, and a fan's ceiling with its last minutes.
#include "CeilingPlot.h"
#include "CurvePlot.h"
#include "FanCurveEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {

using Points = std::vector<FanCurve::Point>;
using Keys = QList<QPair<int, Qt::KeyboardModifiers>>;

// What a person does to the curve in the editor.
enum class Edit { Drag, KeyUp, KeyLeft, Insert, Delete, DoubleClick, PickOnly, Reset };

// A plot of the standard curve (50 -> 0, 70 -> 40, 85 -> 120), shown at its usual size.
struct Plot {
    Plot() {
        plot.resize(plot.sizeHint());
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
    }
    // Rounds the plot's own mapping to a whole pixel, which is why a drag to 60 °C and a boost of
    // 80 may land one degree or one step of boost away.
    QPoint at(const FanCurve::Point& point) const { return plot.pixelOf(point).toPoint(); }
    // The press lands on the pixel of `from`, so `from` has to be where a point stands at that
    // moment. `to` is a pixel of the widget and may lie outside it, as a pointer that leaves the
    // plot would.
    void drag(const FanCurve::Point& from, QPoint to) {
        QTest::mousePress(&plot, Qt::LeftButton, {}, at(from));
        QTest::mouseMove(&plot, to);
        QTest::mouseRelease(&plot, Qt::LeftButton, {}, to);
    }
    // Keys go straight to the plot, so this works without an active window or any focus, unlike
    // the same step in Editor.
    void type(const QList<QPair<int, Qt::KeyboardModifiers>>& keys) {
        for (const auto& [key, modifiers] : keys)
            QTest::keyClick(&plot, static_cast<Qt::Key>(key), modifiers);
    }
    // Returned as a copy, so a test can walk the points while its own clicks change the curve.
    Points points() const { return plot.curve().points(); }

    CurvePlot plot;
};

// An editor of the standard curve, of a fan whose slider was set to 33, shown and active, the
// curve having the focus as it opens.
struct Editor {
    static constexpr int SLIDER_BOOST = 33;

    // Manual by default, so that an edit of the curve has something to switch. The setup comes
    // from a static function because it is needed while the editor member is still being built.
    explicit Editor(FanSetup::Control control = FanSetup::Control::Manual)
        : editor("GPU", setupOf(control)) {
        editor.show();
        // Keys are sent to the application's focus widget, and there is none until a window of the
        // application is active. Hence the wait for activation here, where Plot waits just for
        // exposure.
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
    }
    static FanSetup setupOf(FanSetup::Control control) {
        FanSetup setup;
        setup.control = control;
        setup.boost = SLIDER_BOOST;
        return setup;
    }
    CurvePlot* plot() const { return editor.findChild<CurvePlot*>(); }
    QPoint at(const FanCurve::Point& point) const { return plot()->pixelOf(point).toPoint(); }
    // Looks a label up by its object name. The tests use "controlNote", "pickedPoint" and "now",
    // so renaming one of these in the editor means changing it here as well.
    QString text(const char* label) const { return editor.findChild<QLabel*>(label)->text(); }
    QPushButton* button(const QString& text) const {
        // A button's text can carry an '&' marking its shortcut letter, so it is removed before
        // the comparison. With no match the result is null, which make() would then call click()
        // on.
        for (QPushButton* button : editor.findChildren<QPushButton*>()) {
            if (button->text().remove('&') == text)
                return button;
        }
        return nullptr;
    }
    // To whatever has the focus, as the keyboard does.
    void type(const Keys& keys) {
        // The focus is looked up again for each key, so a key that moves the focus decides where
        // the next one goes.
        for (const auto& [key, modifiers] : keys)
            QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
    // The mouse edits go to the plot itself, the key edits to whatever has the focus. On a newly
    // opened editor that is the curve with its first point picked, so KeyUp takes 50 -> 0 to 50 ->
    // 1 and Insert adds 60 -> 20 after it.
    void make(Edit edit) {
        switch (edit) {
        case Edit::Drag:
            QTest::mousePress(plot(), Qt::LeftButton, {}, at({70, 40}));
            QTest::mouseMove(plot(), at({60, 80}));
            QTest::mouseRelease(plot(), Qt::LeftButton, {}, at({60, 80}));
            break;
        case Edit::KeyUp:
            type({{Qt::Key_Up, Qt::NoModifier}});
            break;
        case Edit::KeyLeft:
            type({{Qt::Key_Left, Qt::NoModifier}});
            break;
        case Edit::Insert:
            type({{Qt::Key_Insert, Qt::NoModifier}});
            break;
        case Edit::Delete:
            type({{Qt::Key_Delete, Qt::NoModifier}});
            break;
        case Edit::DoubleClick:
            // 100 °C is well to the right of the last point at 85, so the double-click meets an
            // empty spot and adds a point instead of removing one.
            QTest::mouseDClick(plot(), Qt::LeftButton, {}, at({100, 60}));
            break;
        case Edit::PickOnly:
            // Tab picks the second point and Shift+Right the third. Neither changes the curve, so
            // this must not count as an edit.
            type({{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Right, Qt::ShiftModifier}});
            break;
        case Edit::Reset:
            button("Reset")->click();
            break;
        }
    }

    FanCurveEditor editor;
};

// What the focus is on, as a person would name it: a button's text, or which point of the curve.
QString focusName() {
    // The plot is asked about first because it is one widget with several Tab stops: its class
    // alone would not tell them apart. selected() counts from 0 and the name from 1.
    QWidget* focus = QApplication::focusWidget();
    if (auto* plot = qobject_cast<CurvePlot*>(focus))
        return QString("point %1").arg(plot->selected() + 1);
    // QAbstractButton covers push buttons, radio buttons and check boxes alike, so each stop
    // outside the curve is named by its text.
    if (auto* button = qobject_cast<QAbstractButton*>(focus))
        return button->text().remove('&');
    return focus ? focus->metaObject()->className() : "nothing";
}

} // namespace

// The data tables store their columns by meta-type. The macro specialises a global template, so it
// has to stand outside the namespace that holds the types.
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(Edit)

class TestFanCurveEditor : public QObject {
    Q_OBJECT

private slots:
    void aDraggedPointFollowsThePointer();
    void aDraggedPointStaysBetweenItsNeighboursAndInRange();
    void doubleClicksAddAndRemovePointsWithinTheirNumber();
    void theKeyboardPicksMovesAddsAndRemoves();
    void theEditorGivesBackTheSetupAndResets();
    // QTest does not run a slot ending in _data as a test. It calls it to fill the rows, then runs
    // the slot of the same name once for each row, so the two names must stay matched.
    void anEditOfACurveNotFollowedSwitchesTheFanToIt_data();
    void anEditOfACurveNotFollowedSwitchesTheFanToIt();
    void theKeyboardPicksAndMovesAPointWithinItsBounds_data();
    void theKeyboardPicksAndMovesAPointWithinItsBounds();
    void theNumbersFollowAPointWhileItIsDragged();
    void theNowLineSaysWhereTheFanIs_data();
    void theNowLineSaysWhereTheFanIs();
    void tabGoesThroughTheDialogAndThePointsInOrder();
    void enterIsOkAndEscIsCancel_data();
    void enterIsOkAndEscIsCancel();
    void aCeilingIsChosenAndSetWithinItsUnitsRange_data();
    void aCeilingIsChosenAndSetWithinItsUnitsRange();
    void theCeilingsPlotDrawsTheTemperatureTheFanFollows_data();
    void theCeilingsPlotDrawsTheTemperatureTheFanFollows();
};

void TestFanCurveEditor::aDraggedPointFollowsThePointer() {
    Plot plot;
    QSignalSpy changed(&plot.plot, &CurvePlot::curveChanged);

    plot.drag({70, 40}, plot.at({60, 80}));

    const Points points = plot.points();
    // Still three points: the press took hold of the one at 70 °C and did not add another.
    QCOMPARE(points.size(), std::size_t{3});
    // Within a pixel's worth of degrees and boost.
    QVERIFY2(std::abs(points[1].temperature - 60) <= 1 && std::abs(points[1].boost - 80) <= 1,
             qPrintable(QString::fromStdString(plot.plot.curve().text())));
    // Just that the signal came, not how often, since that depends on how many moves the drag is
    // made of.
    QVERIFY(!changed.isEmpty());
}

void TestFanCurveEditor::aDraggedPointStaysBetweenItsNeighboursAndInRange() {
    Plot plot;
    const QRect everywhere = plot.plot.rect();

    // To the top right corner. The boost stops at 120 and the temperature at 84, one degree short
    // of the neighbour at 85, since two points may not share a temperature.
    plot.drag({70, 40}, {everywhere.right(), everywhere.top()});
    QCOMPARE(plot.points(), (Points{{50, 0}, {84, 120}, {85, 120}}));

    // The same point, now at 84, goes to the opposite corner and stops one degree above its left
    // neighbour at 50, with a boost of 0. The press has to find it although the next point is just
    // a degree away.
    plot.drag({84, 120}, {everywhere.left(), everywhere.bottom()});
    QCOMPARE(plot.points(), (Points{{50, 0}, {51, 0}, {85, 120}}));

    // The last point has no neighbour to its right, so the range itself bounds it, at 150 °C. The
    // pointer ends 200 pixels outside the widget, which must give the limit and not a lost drag.
    plot.drag({85, 120}, {everywhere.right() + 200, everywhere.top() - 200});
    QCOMPARE(plot.points(), (Points{{50, 0}, {51, 0}, {150, 120}}));
}

void TestFanCurveEditor::doubleClicksAddAndRemovePointsWithinTheirNumber() {
    Plot plot;
    QTest::mouseDClick(&plot.plot, Qt::LeftButton, {}, plot.at({100, 60}));
    QCOMPARE(plot.points().size(), std::size_t{4});
    // Points are kept in order of temperature, so the new one at about 100 °C comes last, at index
    // 3.
    QCOMPARE(plot.points()[3].boost, 60);

    // Each spot is at least ten degrees from any point, so each double-click asks for a new one.
    // Starting from four, the first four bring the curve to eight and 120 would be the ninth.
    for (int temperature : {10, 20, 30, 40, 120})
        QTest::mouseDClick(&plot.plot, Qt::LeftButton, {}, plot.at({temperature, 100}));
    QCOMPARE(plot.points().size(), std::size_t{FanCurve::MAX_POINTS}); // the last one was refused

    // The loop walks a copy taken before the first removal. Double-clicks on points remove them
    // until the fewest allowed are left, and those after that must change nothing.
    for (const FanCurve::Point& point : plot.points())
        QTest::mouseDClick(&plot.plot, Qt::LeftButton, {}, plot.at(point));
    QCOMPARE(plot.points().size(), std::size_t{FanCurve::MIN_POINTS});
}

void TestFanCurveEditor::theKeyboardPicksMovesAddsAndRemoves() {
    Plot plot;
    QCOMPARE(plot.plot.selected(), 0);

    // Shift+Right picks the second point without moving it. Then Right takes 70 to 71, Ctrl+Up
    // takes the boost from 40 to 50, and Up takes it to 51.
    plot.type({{Qt::Key_Right, Qt::ShiftModifier},
               {Qt::Key_Right, Qt::NoModifier},
               {Qt::Key_Up, Qt::ControlModifier},
               {Qt::Key_Up, Qt::NoModifier}});
    QCOMPARE(plot.points(), (Points{{50, 0}, {71, 51}, {85, 120}}));

    // Limits hold from the keyboard as well.
    plot.type({{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier}});
    // Two large steps from 71 would reach the neighbour at 85, so the point stops at 84.
    QCOMPARE(plot.points()[1].temperature, 84);
    // One press and then six more: seven steps of ten from 51 would go below zero, so the boost
    // must stay at 0 once it gets there.
    plot.type({{Qt::Key_Down, Qt::ControlModifier}});
    plot.type(QList<QPair<int, Qt::KeyboardModifiers>>(6, {Qt::Key_Down, Qt::ControlModifier}));
    QCOMPARE(plot.points()[1].boost, 0);

    plot.type({{Qt::Key_Insert, Qt::NoModifier}});
    QCOMPARE(plot.points().size(), std::size_t{3}); // no whole degree between 84 and 85

    // Shift+Left goes back to the first point, and Insert puts one halfway to the next: (50 + 84)
    // / 2 = 67, with a boost of 0 between two zeros. The new point becomes the picked one, so the
    // deletes below start from it.
    plot.type({{Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_Insert, Qt::NoModifier}});
    QCOMPARE(plot.points(), (Points{{50, 0}, {67, 0}, {84, 0}, {85, 120}}));
    QCOMPARE(plot.plot.selected(), 1);
    // Four points allow two removals. The third Delete must be refused, or the curve would be left
    // with a single point.
    plot.type({{Qt::Key_Delete, Qt::NoModifier},
               {Qt::Key_Delete, Qt::NoModifier},
               {Qt::Key_Delete, Qt::NoModifier}});
    QCOMPARE(plot.points().size(), std::size_t{FanCurve::MIN_POINTS});
}

void TestFanCurveEditor::theEditorGivesBackTheSetupAndResets() {
    // Boost and curve both differ from what a new editor or Reset would show, so a value that was
    // lost on the way cannot pass for one that was kept.
    FanSetup opened;
    opened.boost = 33;
    opened.curve = FanCurve({{20, 10}, {90, 100}});
    FanCurveEditor editor("GPU", opened);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(editor.windowTitle(), "GPU fan curve");
    QCOMPARE(editor.setup(), opened);

    // Clicked as the keyboard or a screen reader would, wherever the pointer may be.
    for (QRadioButton* button : editor.findChildren<QRadioButton*>()) {
        if (button->text() == "Curve")
            button->click();
    }
    // One click turns following the hotter unit from off, as opened, to on.
    editor.findChild<QCheckBox*>()->click();
    for (QPushButton* button : editor.findChildren<QPushButton*>()) {
        if (button->text() == "Reset")
            button->click();
    }

    // Each control changed its own part: the radio button the control, the check box what is
    // followed, Reset the curve. The slider's boost was touched by none of them.
    const FanSetup edited = editor.setup();
    QCOMPARE(edited.control, FanSetup::Control::Curve);
    QVERIFY(edited.followsHotter);
    QCOMPARE(edited.curve, FanCurve::standard());
    QCOMPARE(edited.boost, 33);
}

void TestFanCurveEditor::anEditOfACurveNotFollowedSwitchesTheFanToIt_data() {
    QTest::addColumn<FanSetup::Control>("opened");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<FanSetup::Control>("edited");
    QTest::addColumn<QString>("note");

    using Control = FanSetup::Control;
    const QString follows = FanCurveEditor::FOLLOWS_CURVE;
    QTest::newRow("dragged") << Control::Manual << Edit::Drag << Control::Curve << follows;
    QTest::newRow("boost raised by key")
        << Control::Manual << Edit::KeyUp << Control::Curve << follows;
    QTest::newRow("moved left by key")
        << Control::Manual << Edit::KeyLeft << Control::Curve << follows;
    QTest::newRow("a point inserted")
        << Control::Manual << Edit::Insert << Control::Curve << follows;
    QTest::newRow("a point deleted")
        << Control::Manual << Edit::Delete << Control::Curve << follows;
    QTest::newRow("a point added by double-click")
        << Control::Manual << Edit::DoubleClick << Control::Curve << follows;
    QTest::newRow("points only picked")
        << Control::Manual << Edit::PickOnly << Control::Manual << QString();
    // Reset replaces the curve, but does not count as an edit: the fan stays on its slider and no
    // note appears.
    QTest::newRow("reset") << Control::Manual << Edit::Reset << Control::Manual << QString();
    // Nothing is switched when the curve is followed already, so there is nothing for the note to
    // say.
    QTest::newRow("dragged, on the curve already")
        << Control::Curve << Edit::Drag << Control::Curve << QString();
}

void TestFanCurveEditor::anEditOfACurveNotFollowedSwitchesTheFanToIt() {
    QFETCH(FanSetup::Control, opened);
    QFETCH(Edit, edit);
    QFETCH(FanSetup::Control, edited);
    QFETCH(QString, note);
    Editor editor(opened);
    // Empty before the edit, so a note found afterwards was put there by the edit.
    QCOMPARE(editor.text("controlNote"), QString());

    editor.make(edit);

    QCOMPARE(editor.editor.setup().control, edited);
    QCOMPARE(editor.text("controlNote"), note);
    // Whatever the edit, the slider keeps the boost it was set to.
    QCOMPARE(editor.editor.setup().boost, Editor::SLIDER_BOOST);
}

void TestFanCurveEditor::theKeyboardPicksAndMovesAPointWithinItsBounds_data() {
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<Points>("points");
    QTest::addColumn<QString>("picked");

    const Keys none;
    const Keys tab{{Qt::Key_Tab, Qt::NoModifier}};
    // The parentheses matter: they build a list of `count` equal entries, where braces could be
    // read as a list of its elements.
    const auto times = [](int count, int key, Qt::KeyboardModifiers modifiers) {
        return Keys(count, {key, modifiers});
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // The standard curve: 50 -> 0, 70 -> 40, 85 -> 120; the first point is picked as it opens.
    QTest::newRow("as opened") << none << Points{{50, 0}, {70, 40}, {85, 120}}
                               << QString::fromUtf8("Point 1 of 3: 50 °C → boost 0");
    QTest::newRow("Up raises the first")
        << times(1, Qt::Key_Up, {}) << Points{{50, 1}, {70, 40}, {85, 120}}
        << QString::fromUtf8("Point 1 of 3: 50 °C → boost 1");
    QTest::newRow("Tab picks the next, Ctrl+Up raises it by 10")
        << tab + times(1, Qt::Key_Up, ctrl) << Points{{50, 0}, {70, 50}, {85, 120}}
        << QString::fromUtf8("Point 2 of 3: 70 °C → boost 50");
    QTest::newRow("Down lowers the last")
        << tab + tab + times(1, Qt::Key_Down, {}) << Points{{50, 0}, {70, 40}, {85, 119}}
        << QString::fromUtf8("Point 3 of 3: 85 °C → boost 119");
    // Qt reports Shift+Tab as Key_Backtab with Shift held, not as Key_Tab. Two Tabs reach the
    // third point, this goes back to the second, and Up raises it from 40 to 41.
    QTest::newRow("Shift+Tab picks the previous")
        << tab + tab + Keys{{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Up, Qt::NoModifier}}
        << Points{{50, 0}, {70, 41}, {85, 120}}
        << QString::fromUtf8("Point 2 of 3: 70 °C → boost 41");
    QTest::newRow("Right stops short of the next point")
        << tab + times(3, Qt::Key_Right, ctrl) << Points{{50, 0}, {84, 40}, {85, 120}}
        << QString::fromUtf8("Point 2 of 3: 84 °C → boost 40");
    QTest::newRow("Left stops short of the previous point")
        << tab + times(3, Qt::Key_Left, ctrl) << Points{{50, 0}, {51, 40}, {85, 120}}
        << QString::fromUtf8("Point 2 of 3: 51 °C → boost 40");
    QTest::newRow("not above a boost of 120")
        << tab + tab + times(1, Qt::Key_Up, ctrl) << Points{{50, 0}, {70, 40}, {85, 120}}
        << QString::fromUtf8("Point 3 of 3: 85 °C → boost 120");
    QTest::newRow("not below a boost of 0")
        << times(1, Qt::Key_Down, ctrl) << Points{{50, 0}, {70, 40}, {85, 120}}
        << QString::fromUtf8("Point 1 of 3: 50 °C → boost 0");
    // The first point has no neighbour to its left, so the range bounds it: six steps of ten from
    // 50 would give -10, and it stops at 0.
    QTest::newRow("not below 0 °C")
        << times(6, Qt::Key_Left, ctrl) << Points{{0, 0}, {70, 40}, {85, 120}}
        << QString::fromUtf8("Point 1 of 3: 0 °C → boost 0");
    QTest::newRow("not above 150 °C")
        << tab + tab + times(7, Qt::Key_Right, ctrl) << Points{{50, 0}, {70, 40}, {150, 120}}
        << QString::fromUtf8("Point 3 of 3: 150 °C → boost 120");
    // Halfway between the picked point and the next in both directions: (50 + 70) / 2 = 60 and (0
    // + 40) / 2 = 20. The new point is then the picked one.
    QTest::newRow("Insert adds a point after the picked one")
        << times(1, Qt::Key_Insert, {}) << Points{{50, 0}, {60, 20}, {70, 40}, {85, 120}}
        << QString::fromUtf8("Point 2 of 4: 60 °C → boost 20");
    // The place in the list stays and the points after it move up, so the second point is now the
    // one at 85.
    QTest::newRow("Delete removes the picked one, the next is picked")
        << tab + times(1, Qt::Key_Delete, {}) << Points{{50, 0}, {85, 120}}
        << QString::fromUtf8("Point 2 of 2: 85 °C → boost 120");
}

void TestFanCurveEditor::theKeyboardPicksAndMovesAPointWithinItsBounds() {
    QFETCH(Keys, keys);
    QFETCH(Points, points);
    QFETCH(QString, picked);
    Editor editor;

    editor.type(keys);

    QCOMPARE(editor.plot()->curve().points(), points);
    QCOMPARE(editor.text("pickedPoint"), picked);
    // No row presses Tab beyond the last point, so picking must have kept the focus inside the
    // plot.
    QVERIFY(editor.plot()->hasFocus());
}

void TestFanCurveEditor::theNumbersFollowAPointWhileItIsDragged() {
    Editor editor;
    CurvePlot* plot = editor.plot();

    QTest::mousePress(plot, Qt::LeftButton, {}, editor.at({70, 40}));
    QTest::mouseMove(plot, editor.at({60, 80}));

    // Before the point is let go.
    const FanCurve::Point dragged = plot->curve().points()[1];
    QVERIFY(std::abs(dragged.temperature - 60) <= 1 && std::abs(dragged.boost - 80) <= 1);
    // Compared with where the point really is, not with 60 and 80, so that the rounding to pixels
    // cannot fail the test.
    QCOMPARE(editor.text("pickedPoint"), QString::fromUtf8("Point 2 of 3: %1 °C → boost %2")
                                             .arg(dragged.temperature)
                                             .arg(dragged.boost));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, editor.at({60, 80}));
}

void TestFanCurveEditor::theNowLineSaysWhereTheFanIs_data() {
    QTest::addColumn<std::optional<int>>("temperature");
    QTest::addColumn<std::optional<int>>("boost");
    QTest::addColumn<QString>("now");

    QTest::newRow("on its curve") << std::optional<int>(63) << std::optional<int>(72)
                                  << QString::fromUtf8("Now: 63 °C, boost 72");
    // A boost of 0 is a known value and must not read like a missing one.
    QTest::newRow("a boost of 0") << std::optional<int>(40) << std::optional<int>(0)
                                  << QString::fromUtf8("Now: 40 °C, boost 0");
    QTest::newRow("not in Custom") << std::optional<int>(63) << std::optional<int>()
                                   << QString::fromUtf8("Now: 63 °C, boost not known");
    QTest::newRow("no temperature")
        << std::optional<int>() << std::optional<int>() << "Now: not known";
}

void TestFanCurveEditor::theNowLineSaysWhereTheFanIs() {
    QFETCH(std::optional<int>, temperature);
    QFETCH(std::optional<int>, boost);
    QFETCH(QString, now);
    Editor editor;
    QCOMPARE(editor.text("now"), "Now: not known");

    // Other values come first, so that the line must really be replaced. Without them the row with
    // no temperature would pass on the text the editor opened with.
    editor.editor.setCurrent(55, 30);
    editor.editor.setCurrent(temperature, boost);

    QCOMPARE(editor.text("now"), now);
}

void TestFanCurveEditor::tabGoesThroughTheDialogAndThePointsInOrder() {
    Editor editor;
    QCOMPARE(focusName(), "point 1");

    QStringList visited;
    // Nine stops: two more points, three buttons, the radio buttons, the check box, and the first
    // two points again. The radio buttons count as one stop, on the checked one.
    for (int stop = 0; stop < 9; ++stop) {
        editor.type({{Qt::Key_Tab, Qt::NoModifier}});
        visited << focusName();
    }

    // The points in their order, then the buttons, then round to the top.
    QCOMPARE(visited.mid(0, 2), (QStringList{"point 2", "point 3"}));
    // The order of a dialog's buttons differs between platforms, so these three are sorted and
    // compared as a set.
    QStringList buttons = visited.mid(2, 3);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Cancel", "OK", "Reset"}));
    // Coming round, the focus enters the curve at its first point, although the third was picked
    // when it left.
    QCOMPARE(visited.mid(5),
             (QStringList{"Slider", "Follow the hotter of GPU and CPU", "point 1", "point 2"}));
}

void TestFanCurveEditor::enterIsOkAndEscIsCancel_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");

    // Key_Enter is the one on the keypad and Key_Return the main one, so both are tried. The casts
    // are needed because the columns are declared as int.
    QTest::newRow("Enter on the curve") << "curve" << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Return on the curve")
        << "curve" << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Return on the check box")
        << "check box" << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Return on a radio button")
        << "radio button" << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Esc on the curve") << "curve" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Esc on the check box")
        << "check box" << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void TestFanCurveEditor::enterIsOkAndEscIsCancel() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, result);
    Editor editor;
    // The rows for the curve need nothing here, as it has the focus from the start.
    if (focus == "check box")
        editor.editor.findChild<QCheckBox*>()->setFocus();
    if (focus == "radio button")
        editor.editor.findChild<QRadioButton*>()->setFocus();
    // Made, with the keyboard, before it is taken.
    editor.make(Edit::KeyUp);
    // Read back instead of assumed: the key went to whatever had the focus, so what it changed
    // depends on the row.
    const FanSetup edited = editor.editor.setup();

    editor.type({{key, Qt::NoModifier}});

    QVERIFY(!editor.editor.isVisible());
    QCOMPARE(editor.editor.result(), result);
    // Esc does not undo the edits in setup(), so a caller has to go by result() before using it.
    QCOMPARE(editor.editor.setup(), edited);
}

void TestFanCurveEditor::aCeilingIsChosenAndSetWithinItsUnitsRange_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("ceiling");

    QTest::newRow("GPU") << "GPU" << 72 << 72;
    // The fail-safe acts at 85 °C on the GPU and 95 °C on the CPU.
    QTest::newRow("GPU, at its fail-safe's limit") << "GPU" << 85 << 84;
    QTest::newRow("CPU, at its fail-safe's limit") << "CPU" << 95 << 94;
    QTest::newRow("CPU, under the lowest") << "CPU" << 40 << 50;
}

void TestFanCurveEditor::aCeilingIsChosenAndSetWithinItsUnitsRange() {
    QFETCH(QString, unit);
    QFETCH(int, asked);
    QFETCH(int, ceiling);
    FanSetup opened;
    FanCurveEditor editor(unit, opened);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Found by type even while hidden, so the pointers can be taken before the ceiling is chosen.
    auto* spin = editor.findChild<QSpinBox*>();
    auto* ceilingPlot = editor.findChild<CeilingPlot*>();
    // On the slider, the ceiling is not in the way.
    QVERIFY(!spin->isVisible());
    QVERIFY(editor.findChild<CurvePlot*>()->isVisible());

    for (QRadioButton* button : editor.findChildren<QRadioButton*>()) {
        if (button->text() == "Ceiling")
            button->click();
    }
    QVERIFY(spin->isVisible());
    QVERIFY(ceilingPlot->isVisible());
    QVERIFY(!editor.findChild<CurvePlot*>()->isVisible());
    QCOMPARE(editor.findChild<QLabel*>("controlNote")->text(), FanCurveEditor::FOLLOWS_CEILING);
    QCOMPARE(spin->value(), FanSetup::DEFAULT_CEILING);
    // Beyond the range, as a step or a paste would take it.
    spin->setValue(asked);

    const FanSetup edited = editor.setup();
    QCOMPARE(edited.control, FanSetup::Control::Ceiling);
    // A value outside the range is brought to its nearest end and not refused: 95 on the CPU gives
    // 94, 40 gives 50.
    QCOMPARE(edited.ceiling, ceiling);
    QCOMPARE(edited.boost, opened.boost);
    QCOMPARE(edited.curve, opened.curve);
}

void TestFanCurveEditor::theCeilingsPlotDrawsTheTemperatureTheFanFollows_data() {
    QTest::addColumn<bool>("gpu");
    QTest::addColumn<bool>("hotter");
    QTest::addColumn<Reading>("gpuTemp");
    QTest::addColumn<std::optional<int>>("drawn");

    // The CPU is at 71 in each row, so a GPU at 66 or 80 decides which of the two is the hotter.
    QTest::newRow("the GPU's own") << true << false << Reading(66) << std::optional<int>(66);
    QTest::newRow("the CPU's own") << false << false << Reading(66) << std::optional<int>(71);
    QTest::newRow("the hotter") << true << true << Reading(66) << std::optional<int>(71);
    QTest::newRow("the hotter, the GPU's")
        << false << true << Reading(80) << std::optional<int>(80);
    // With one of the two missing the hotter is not known, so nothing is drawn, even though the
    // CPU's 71 was read.
    QTest::newRow("the hotter, one not read") << false << true << Reading() << std::optional<int>();
}

void TestFanCurveEditor::theCeilingsPlotDrawsTheTemperatureTheFanFollows() {
    QFETCH(bool, gpu);
    QFETCH(bool, hotter);
    QFETCH(Reading, gpuTemp);
    QFETCH(std::optional<int>, drawn);
    CeilingPlot plot(nullptr, gpu);
    plot.setFollowsHotter(hotter);
    // The temperatures are the first and third values, the GPU's and then the CPU's. followedAt()
    // is asked directly, so the plot need not be shown.
    const History::Sample sample{std::chrono::seconds(1), {gpuTemp, 2200, 71, 2400}};
    QCOMPARE(plot.followedAt(sample), drawn);
}

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(TestFanCurveEditor)
#include "tst_FanCurveEditor.moc"
