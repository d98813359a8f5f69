#include "AppColors.h"
#include "QGageTrayIcon.h"

#include <QColor>
#include <QImage>
#include <QTest>

#include <cstdlib>

namespace {

const QGageTrayIcon::LimitPairs APP_LIMITS{{72, 85}, {85, 95}};

// What one line of the icon shows: the colour of its most opaque pixel and where its ink lies.
struct Line {
    QColor color;
    int lowestRow = -1;
    int leftmostColumn = 100;
    int inkPixels = 0;
    int inkRows = 0;
};

Line readLine(const QImage& image, int firstRow, int lastRow) {
    Line line;
    int strongest = 0;
    for (int y = firstRow; y <= lastRow; ++y) {
        const int inkBefore = line.inkPixels;
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 128)
                continue;
            ++line.inkPixels;
            line.lowestRow = std::max(line.lowestRow, y);
            line.leftmostColumn = std::min(line.leftmostColumn, x);
            if (pixel.alpha() > strongest) {
                strongest = pixel.alpha();
                line.color = pixel;
            }
        }
        line.inkRows += line.inkPixels > inkBefore ? 1 : 0;
    }
    return line;
}

QImage draw(Reading upper, Reading lower,
            std::optional<QGageTrayIcon::LimitPairs> limits = APP_LIMITS) {
    QGageTrayIcon icon(limits);
    icon.update(upper, lower);
    return icon.toImage().convertToFormat(QImage::Format_ARGB32);
}

Line upperLine(const QImage& image) {
    return readLine(image, 0, 7);
}
Line lowerLine(const QImage& image) {
    return readLine(image, 8, 15);
}

bool isColor(const QColor& seen, const Colors& expected) {
    const auto [red, green, blue] = expected.rgb();
    return std::abs(seen.red() - red) <= 6 && std::abs(seen.green() - green) <= 6 &&
           std::abs(seen.blue() - blue) <= 6;
}

} // namespace

Q_DECLARE_METATYPE(const Colors*)

class TestQGageTrayIcon : public QObject {
    Q_OBJECT

private slots:
    void isASixteenPixelTransparentImage();
    void drawsBothValuesOnTheirBaselines();
    void coloursFollowEachLinesLimits_data();
    void coloursFollowEachLinesLimits();
    void threeDigitsStartFurtherLeft();
    void missingValueIsARedMark();
    void everyUpdateStartsFromTransparent();
};

void TestQGageTrayIcon::isASixteenPixelTransparentImage() {
    QGageTrayIcon icon(APP_LIMITS);
    const QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);

    QCOMPARE(image.size(), QSize(16, 16));
    QCOMPARE(readLine(image, 0, 15).inkPixels, 0);
}

void TestQGageTrayIcon::drawsBothValuesOnTheirBaselines() {
    const QImage image = draw(70, 90);
    const Line upper = upperLine(image);
    const Line lower = lowerLine(image);

    QVERIFY(isColor(upper.color, Colors::GREEN));
    QVERIFY(isColor(lower.color, Colors::YELLOW));
    QVERIFY2(upper.lowestRow >= 5 && upper.lowestRow <= 6,
             qPrintable(QString::number(upper.lowestRow)));
    QCOMPARE(lower.lowestRow, 15);
    QCOMPARE(readLine(image, 7, 7).inkPixels, 0);
}

void TestQGageTrayIcon::coloursFollowEachLinesLimits_data() {
    QTest::addColumn<qint64>("upper");
    QTest::addColumn<qint64>("lower");
    QTest::addColumn<const Colors*>("upperColor");
    QTest::addColumn<const Colors*>("lowerColor");
    QTest::addColumn<bool>("withLimits");

    QTest::newRow("71 / 84") << 71ll << 84ll << &Colors::GREEN << &Colors::GREEN << true;
    QTest::newRow("72 / 85") << 72ll << 85ll << &Colors::YELLOW << &Colors::YELLOW << true;
    QTest::newRow("85 / 94") << 85ll << 94ll << &Colors::RED << &Colors::YELLOW << true;
    QTest::newRow("84 / 95") << 84ll << 95ll << &Colors::YELLOW << &Colors::RED << true;
    QTest::newRow("no limits") << 99ll << 99ll << &Colors::GREEN << &Colors::GREEN << false;
}

void TestQGageTrayIcon::coloursFollowEachLinesLimits() {
    QFETCH(qint64, upper);
    QFETCH(qint64, lower);
    QFETCH(const Colors*, upperColor);
    QFETCH(const Colors*, lowerColor);
    QFETCH(bool, withLimits);

    const QImage image = draw(upper, lower, withLimits ? std::optional(APP_LIMITS) : std::nullopt);

    QVERIFY(isColor(upperLine(image).color, *upperColor));
    QVERIFY(isColor(lowerLine(image).color, *lowerColor));
}

void TestQGageTrayIcon::threeDigitsStartFurtherLeft() {
    const Line twoDigits = upperLine(draw(99, 99));
    const Line threeDigits = upperLine(draw(100, 100));

    QCOMPARE_GE(twoDigits.leftmostColumn, 2);
    QCOMPARE_LE(threeDigits.leftmostColumn, 1);
}

void TestQGageTrayIcon::missingValueIsARedMark() {
    const QImage image = draw(std::nullopt, 50);
    const Line mark = upperLine(image);

    QCOMPARE_GT(mark.inkPixels, 0);
    QVERIFY(isColor(mark.color, Colors::RED));
    QVERIFY(isColor(lowerLine(image).color, Colors::GREEN));
    QCOMPARE_LE(mark.inkRows, 2); // a dash, where digits stand several rows tall
    QCOMPARE_GE(upperLine(draw(11, 50)).inkRows, 5);

    QVERIFY(isColor(lowerLine(draw(50, std::nullopt, std::nullopt)).color, Colors::RED));
}

void TestQGageTrayIcon::everyUpdateStartsFromTransparent() {
    QGageTrayIcon icon(APP_LIMITS);
    icon.update(188, 188);
    icon.update(1, 1);

    QCOMPARE(icon.toImage().convertToFormat(QImage::Format_ARGB32), draw(1, 1));
}

QTEST_MAIN(TestQGageTrayIcon)
#include "tst_QGageTrayIcon.moc"
