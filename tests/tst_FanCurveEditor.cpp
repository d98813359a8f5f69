// The curve editor as a person uses it: points dragged, added and removed with the mouse, moved
// from the keyboard, the curve kept valid throughout, and the setup it gives back.
#include "CurvePlot.h"
#include "FanCurveEditor.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using Points = std::vector<FanCurve::Point>;

// A plot of the standard curve (50 -> 0, 70 -> 40, 85 -> 120), shown at its usual size.
struct Plot {
    Plot() {
        plot.resize(plot.sizeHint());
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
    }
    QPoint at(const FanCurve::Point& point) const { return plot.pixelOf(point).toPoint(); }
    void drag(const FanCurve::Point& from, QPoint to) {
        QTest::mousePress(&plot, Qt::LeftButton, {}, at(from));
        QTest::mouseMove(&plot, to);
        QTest::mouseRelease(&plot, Qt::LeftButton, {}, to);
    }
    void type(const QList<QPair<int, Qt::KeyboardModifiers>>& keys) {
        for (const auto& [key, modifiers] : keys)
            QTest::keyClick(&plot, static_cast<Qt::Key>(key), modifiers);
    }
    Points points() const { return plot.curve().points(); }

    CurvePlot plot;
};

} // namespace

class TestFanCurveEditor : public QObject {
    Q_OBJECT

private slots:
    void aDraggedPointFollowsThePointer();
    void aDraggedPointStaysBetweenItsNeighboursAndInRange();
    void doubleClicksAddAndRemovePointsWithinTheirNumber();
    void theKeyboardPicksMovesAddsAndRemoves();
    void theEditorGivesBackTheSetupAndResets();
};

void TestFanCurveEditor::aDraggedPointFollowsThePointer() {
    Plot plot;
    QSignalSpy changed(&plot.plot, &CurvePlot::curveChanged);

    plot.drag({70, 40}, plot.at({60, 80}));

    const Points points = plot.points();
    QCOMPARE(points.size(), std::size_t{3});
    // Within a pixel's worth of degrees and boost.
    QVERIFY2(std::abs(points[1].temperature - 60) <= 1 && std::abs(points[1].boost - 80) <= 1,
             qPrintable(QString::fromStdString(plot.plot.curve().text())));
    QVERIFY(!changed.isEmpty());
}

void TestFanCurveEditor::aDraggedPointStaysBetweenItsNeighboursAndInRange() {
    Plot plot;
    const QRect everywhere = plot.plot.rect();

    plot.drag({70, 40}, {everywhere.right(), everywhere.top()});
    QCOMPARE(plot.points(), (Points{{50, 0}, {84, 120}, {85, 120}}));

    plot.drag({84, 120}, {everywhere.left(), everywhere.bottom()});
    QCOMPARE(plot.points(), (Points{{50, 0}, {51, 0}, {85, 120}}));

    plot.drag({85, 120}, {everywhere.right() + 200, everywhere.top() - 200});
    QCOMPARE(plot.points(), (Points{{50, 0}, {51, 0}, {150, 120}}));
}

void TestFanCurveEditor::doubleClicksAddAndRemovePointsWithinTheirNumber() {
    Plot plot;
    QTest::mouseDClick(&plot.plot, Qt::LeftButton, {}, plot.at({100, 60}));
    QCOMPARE(plot.points().size(), std::size_t{4});
    QCOMPARE(plot.points()[3].boost, 60);

    for (int temperature : {10, 20, 30, 40, 120})
        QTest::mouseDClick(&plot.plot, Qt::LeftButton, {}, plot.at({temperature, 100}));
    QCOMPARE(plot.points().size(), std::size_t{FanCurve::MAX_POINTS}); // the last one was refused

    for (const FanCurve::Point& point : plot.points())
        QTest::mouseDClick(&plot.plot, Qt::LeftButton, {}, plot.at(point));
    QCOMPARE(plot.points().size(), std::size_t{FanCurve::MIN_POINTS});
}

void TestFanCurveEditor::theKeyboardPicksMovesAddsAndRemoves() {
    Plot plot;
    QCOMPARE(plot.plot.selected(), 0);

    plot.type({{Qt::Key_Right, Qt::ShiftModifier},
               {Qt::Key_Right, Qt::NoModifier},
               {Qt::Key_Up, Qt::ControlModifier},
               {Qt::Key_Up, Qt::NoModifier}});
    QCOMPARE(plot.points(), (Points{{50, 0}, {71, 51}, {85, 120}}));

    // Limits hold from the keyboard as well.
    plot.type({{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier}});
    QCOMPARE(plot.points()[1].temperature, 84);
    plot.type({{Qt::Key_Down, Qt::ControlModifier}});
    plot.type(QList<QPair<int, Qt::KeyboardModifiers>>(6, {Qt::Key_Down, Qt::ControlModifier}));
    QCOMPARE(plot.points()[1].boost, 0);

    plot.type({{Qt::Key_Insert, Qt::NoModifier}});
    QCOMPARE(plot.points().size(), std::size_t{3}); // no whole degree between 84 and 85

    plot.type({{Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_Insert, Qt::NoModifier}});
    QCOMPARE(plot.points(), (Points{{50, 0}, {67, 0}, {84, 0}, {85, 120}}));
    QCOMPARE(plot.plot.selected(), 1);
    plot.type({{Qt::Key_Delete, Qt::NoModifier},
               {Qt::Key_Delete, Qt::NoModifier},
               {Qt::Key_Delete, Qt::NoModifier}});
    QCOMPARE(plot.points().size(), std::size_t{FanCurve::MIN_POINTS});
}

void TestFanCurveEditor::theEditorGivesBackTheSetupAndResets() {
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
    editor.findChild<QCheckBox*>()->click();
    for (QPushButton* button : editor.findChildren<QPushButton*>()) {
        if (button->text() == "Reset")
            button->click();
    }

    const FanSetup edited = editor.setup();
    QCOMPARE(edited.control, FanSetup::Control::Curve);
    QVERIFY(edited.followsHotter);
    QCOMPARE(edited.curve, FanCurve::standard());
    QCOMPARE(edited.boost, 33);
}

QTEST_MAIN(TestFanCurveEditor)
#include "tst_FanCurveEditor.moc"
