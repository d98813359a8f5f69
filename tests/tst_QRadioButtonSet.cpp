/*
 * Checks a group of radio buttons that maps shown texts to values and reports a change of choice
 * through a callback. The fixture records every reported value in order, so tests can compare the
 * whole history after choosing from code, by mouse or on a button directly. Construction, layout
 * and rejected input are covered as well.
 */
#include "QRadioButtonSet.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

// "G mode" and "G_Mode" differ on purpose: a mix-up of text and value shows only with this option.
const QList<QRadioButtonSet::Option> MODES{
    {"Balanced", "Balanced"}, {"G mode", "G_Mode"}, {"Custom", "Custom"}};

struct Fixture {
    Fixture() : set(nullptr, std::nullopt, MODES) {
        // Registered after construction, so the initial choice is not recorded. The callback keeps
        // `this`, so a fixture must stay where it was built.
        set.setOnChange([this](const QString& value) { calls << value; });
    }
    QRadioButton* button(const QString& text) {
        for (QRadioButton* candidate : set.findChildren<QRadioButton*>()) {
            if (candidate->text() == text)
                return candidate;
        }
        // Callers use the result unchecked, so they must pass a text from `MODES`.
        return nullptr;
    }
    QRadioButtonSet set;
    QStringList calls;
};

} // namespace

class TestQRadioButtonSet : public QObject {
    Q_OBJECT

private slots:
    void lastOptionIsCheckedAfterConstruction();
    void checkFromCodeCallsBackOnce();
    void userClickCallsBackOnce();
    void getCheckedGivesValuesNotTexts();
    void titleAndLayout();
    void badInputFails();
};

void TestQRadioButtonSet::lastOptionIsCheckedAfterConstruction() {
    QRadioButtonSet set(nullptr, std::nullopt, MODES);

    QCOMPARE(set.getChecked(), "Custom");
    QCOMPARE(set.findChildren<QRadioButton*>().size(), 3);
}

void TestQRadioButtonSet::checkFromCodeCallsBackOnce() {
    Fixture fixture;

    fixture.set.setChecked("G_Mode");
    QCOMPARE(fixture.calls, QStringList{"G_Mode"});

    fixture.set.setChecked("G_Mode");
    QCOMPARE(fixture.calls, QStringList{"G_Mode"});

    // This switches one button off and another on, yet only the newly chosen value is reported.
    fixture.set.setChecked("Balanced");
    QCOMPARE(fixture.calls, (QStringList{"G_Mode", "Balanced"}));
    QCOMPARE(fixture.set.getChecked(), "Balanced");
}

void TestQRadioButtonSet::userClickCallsBackOnce() {
    Fixture fixture;
    fixture.set.show();

    QTest::mouseClick(fixture.button("Balanced"), Qt::LeftButton);
    // Clicking the button that is already checked changes nothing, so no second call follows.
    QTest::mouseClick(fixture.button("Balanced"), Qt::LeftButton);

    QCOMPARE(fixture.calls, QStringList{"Balanced"});
}

void TestQRadioButtonSet::getCheckedGivesValuesNotTexts() {
    Fixture fixture;
    fixture.button("G mode")->setChecked(true);

    QCOMPARE(fixture.set.getChecked(), "G_Mode");
    QCOMPARE(fixture.calls, QStringList{"G_Mode"});
}

void TestQRadioButtonSet::titleAndLayout() {
    // The set installs this layout as its own and thereby owns it, so the test does not delete it.
    auto* column = new QVBoxLayout;
    QRadioButtonSet set(nullptr, QString("Mode"), MODES, column);

    QCOMPARE(set.layout(), column);
    // The title comes first, followed by the three buttons.
    QCOMPARE(column->count(), 4);
    auto* title = qobject_cast<QLabel*>(column->itemAt(0)->widget());
    QVERIFY(title);
    QCOMPARE(title->text(), "Mode");
}

void TestQRadioButtonSet::badInputFails() {
    // Caught by hand so that the message can be compared too.
    try {
        QRadioButtonSet set(nullptr, std::nullopt, {});
        QFAIL("an empty option list was accepted");
    } catch (const std::invalid_argument& error) {
        QCOMPARE(error.what(), "\"options\" list length can not be 0");
    }
    Fixture fixture;
    // `setChecked` takes values, so a button's text is refused, and the earlier choice stays
    // without a callback.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, fixture.set.setChecked("G mode"));
    QCOMPARE(fixture.set.getChecked(), "Custom");
    QVERIFY(fixture.calls.isEmpty());
}

QTEST_MAIN(TestQRadioButtonSet)
#include "tst_QRadioButtonSet.moc"
