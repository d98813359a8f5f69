/*
 * Pins the exact text of the named colours and checks that hex text splits into red, green and
 * blue numbers, through a colour's own rgb() and, once per data row, through hexToRgb.
 */
#include "AppColors.h"

#include <QTest>

class TestColors : public QObject {
    Q_OBJECT

private slots:
    void membersCarryTheirText();
    void rgbReadsTheComponents_data();
    void rgbReadsTheComponents();
};

void TestColors::membersCarryTheirText() {
    QCOMPARE(Colors::DARK_GREY.value(), "#202020");
    QCOMPARE(Colors::GREY.value(), "#505050");
    QCOMPARE(Colors::WHITE.value(), "#DDDDDD");
    QCOMPARE(Colors::GREEN.value(), "#34a853");
    QCOMPARE(Colors::YELLOW.value(), "#f1c232");
    QCOMPARE(Colors::RED.value(), "#f44336");
    QCOMPARE(Colors::BLUE.value(), "#1A6497");
    // 0x1A is 26, 0x64 is 100, 0x97 is 151. The extra parentheses keep the commas in the braces
    // from splitting the macro's argument.
    QVERIFY((Colors::BLUE.rgb() == Colors::Rgb{26, 100, 151}));
}

void TestColors::rgbReadsTheComponents_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    QTest::newRow("GREEN") << Colors::GREEN.value() << 52 << 168 << 83;
    QTest::newRow("WHITE") << Colors::WHITE.value() << 221 << 221 << 221;
    QTest::newRow("BLUE") << Colors::BLUE.value() << 26 << 100 << 151;
    QTest::newRow("mixed case") << "#aBcDeF" << 0xAB << 0xCD << 0xEF;
    QTest::newRow("upper and lower alike") << "#ABCDEF" << 0xAB << 0xCD << 0xEF;
    // Both # signs are skipped; the pairs 0a, 0B and 0c then give 10, 11 and 12.
    QTest::newRow("several leading #") << "##0a0B0c" << 10 << 11 << 12;
}

void TestColors::rgbReadsTheComponents() {
    QFETCH(QString, hex);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    QVERIFY((Colors::hexToRgb(hex) == Colors::Rgb{red, green, blue}));
}

// Creates no application object, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestColors)
#include "tst_Colors.moc"
