#include "AppColors.h"
#include "QGageTrayIcon.h"
#include "QGageTrayIconEngine.h"

#include <QColor>
#include <QImage>
#include <QPainter>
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

// Room around the icon's square on a larger canvas, where nothing is cut.
constexpr int MARGIN = 16;

// `text` drawn as the icon draws it, with the icon's square at (MARGIN, MARGIN) of a larger
// canvas; in the icon's own colours, so that its pixels compare with the icon's.
QImage drawnUnclipped(const QString& text, QPoint origin) {
    QImage canvas(16 + 2 * MARGIN, 16 + 2 * MARGIN, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    const QGageTrayIcon::Line line =
        QGageTrayIcon::lineOf(text == "--" ? Reading() : text.toInt(), std::nullopt);
    painter.setFont(QGageTrayIcon::fontFor(text));
    painter.setPen(line.color);
    painter.drawText(origin + QPoint(MARGIN, MARGIN), text);
    painter.end();
    return canvas.convertToFormat(QImage::Format_ARGB32);
}

int inkOutside(const QImage& canvas, const QRect& area) {
    int ink = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x)
            ink += !area.contains(x, y) && canvas.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    }
    return ink;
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
    void eachValueStaysInItsHalf();
    void everyValueIsDrawnWhole();
    void coloursFollowEachLinesLimits_data();
    void coloursFollowEachLinesLimits();
    void threeDigitsStartFurtherLeft();
    void missingValueIsARedMark();
    void everyUpdateStartsFromTransparent();
    void trayPictureChangesOnlyWithWhatItShows();
    void trayPictureIsTheIconAtItsSize();
    void trayPictureIsDrawnAtTheScreensResolution_data();
    void trayPictureIsDrawnAtTheScreensResolution();
};

void TestQGageTrayIcon::isASixteenPixelTransparentImage() {
    QGageTrayIcon icon(APP_LIMITS);
    const QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);

    QCOMPARE(image.size(), QSize(16, 16));
    QCOMPARE(readLine(image, 0, 15).inkPixels, 0);
}

void TestQGageTrayIcon::eachValueStaysInItsHalf() {
    const QImage image = draw(70, 90);
    const Line upper = upperLine(image);
    const Line lower = lowerLine(image);

    QVERIFY(isColor(upper.color, Colors::GREEN));
    QVERIFY(isColor(lower.color, Colors::YELLOW));
    QCOMPARE_GE(upper.inkRows, 5);
    QCOMPARE(upper.inkRows, lower.inkRows);
    QCOMPARE(lower.lowestRow, upper.lowestRow + 8);
    // A blank row at the bottom of each half keeps the two numbers apart.
    QCOMPARE(readLine(image, 7, 7).inkPixels, 0);
    QCOMPARE(readLine(image, 15, 15).inkPixels, 0);
}

void TestQGageTrayIcon::everyValueIsDrawnWhole() {
    QStringList cut;
    for (int value = 0; value <= 200; ++value) {
        const Reading reading = value == 200 ? Reading() : Reading(value);
        const QString text = value == 200 ? "--" : QString::number(value);
        const QImage icon = draw(reading, reading, std::nullopt);
        for (const int top : {0, 8}) {
            const QImage whole = drawnUnclipped(text, QGageTrayIcon::origin(text) + QPoint(0, top));
            const QRect half(MARGIN, MARGIN + top, 16, 8);
            if (inkOutside(whole, half) > 0 || whole.copy(half) != icon.copy(0, top, 16, 8))
                cut.append(text + (top == 0 ? " above" : " below"));
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable("cut: " + cut.join(", ")));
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

void TestQGageTrayIcon::trayPictureChangesOnlyWithWhatItShows() {
    QGageTrayIconEngine picture(APP_LIMITS);

    QVERIFY(picture.setTemps(60, 70));
    QVERIFY(!picture.setTemps(60, 70));
    QVERIFY(picture.setTemps(61, 70));
    QVERIFY(picture.setTemps(61, std::nullopt));
    QVERIFY(!picture.setTemps(61, std::nullopt));
    QVERIFY(picture.setTemps(61, 70));
    // Past the highest number shown, a higher reading shows the same.
    QVERIFY(picture.setTemps(250, 70));
    QVERIFY(!picture.setTemps(260, 70));
}

void TestQGageTrayIcon::trayPictureIsTheIconAtItsSize() {
    QGageTrayIconEngine picture(APP_LIMITS);
    picture.setTemps(120, std::nullopt);

    const QImage drawn = picture.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(drawn, draw(120, std::nullopt));
}

void TestQGageTrayIcon::trayPictureIsDrawnAtTheScreensResolution_data() {
    QTest::addColumn<qreal>("scale");
    QTest::newRow("150 %") << 1.5;
    QTest::newRow("200 %") << 2.0;
}

void TestQGageTrayIcon::trayPictureIsDrawnAtTheScreensResolution() {
    QFETCH(qreal, scale);
    QGageTrayIconEngine picture(APP_LIMITS);
    picture.setTemps(77, 88);

    const QPixmap sharp = picture.scaledPixmap(QSize(16, 16), QIcon::Normal, QIcon::Off, scale);
    const int side = qRound(16 * scale);
    QCOMPARE(sharp.size(), QSize(side, side));
    QCOMPARE(sharp.devicePixelRatio(), scale);

    const QImage image = sharp.toImage().convertToFormat(QImage::Format_ARGB32);
    const Line upper = readLine(image, 0, side / 2 - 1);
    const Line lower = readLine(image, side / 2, side - 1);
    QVERIFY(isColor(upper.color, Colors::YELLOW));
    QVERIFY(isColor(lower.color, Colors::YELLOW));
    QCOMPARE_GT(upper.inkRows, 5 * scale - 1);
    // Drawn anew at that size, not the small picture enlarged.
    const QImage enlarged =
        draw(77, 88).scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QVERIFY(image != enlarged);
}

QTEST_MAIN(TestQGageTrayIcon)
#include "tst_QGageTrayIcon.moc"
