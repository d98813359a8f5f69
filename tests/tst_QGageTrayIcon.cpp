#include "AppColors.h"
#include "QGageTrayIcon.h"
#include "QGageTrayIconEngine.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

const QGageTrayIcon::LimitPairs APP_LIMITS{{72, 85}, {85, 95}};

// A pixel of a digit's colour (the brightest of which, dark grey, is far darker) or of the dark
// backing behind the digits: every opaque pixel of the icon is one or the other.
bool isLit(const QColor& pixel) {
    return pixel.alpha() >= 128 && std::max({pixel.red(), pixel.green(), pixel.blue()}) > 96;
}
bool isDark(const QColor& pixel) {
    return pixel.alpha() >= 200 && std::max({pixel.red(), pixel.green(), pixel.blue()}) <= 96;
}

// What one line of the icon shows: the colour of its brightest digit pixel and where the digits'
// ink lies.
struct Line {
    QColor color;
    int lowestRow = -1;
    int leftmostColumn = 100;
    int inkPixels = 0;
    int inkRows = 0;
    QRect ink;
};

Line readLine(const QImage& image, int firstRow, int lastRow) {
    Line line;
    int brightest = 0;
    for (int y = firstRow; y <= lastRow; ++y) {
        const int inkBefore = line.inkPixels;
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (!isLit(pixel))
                continue;
            ++line.inkPixels;
            line.lowestRow = std::max(line.lowestRow, y);
            line.leftmostColumn = std::min(line.leftmostColumn, x);
            line.ink |= QRect(x, y, 1, 1);
            const int brightness = pixel.red() + pixel.green() + pixel.blue();
            if (brightness > brightest) {
                brightest = brightness;
                line.color = pixel;
            }
        }
        line.inkRows += line.inkPixels > inkBefore ? 1 : 0;
    }
    return line;
}

// The digits' pixels of a part of the icon.
QImage litIn(const QImage& image) {
    QImage lit(image.size(), QImage::Format_Mono);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            lit.setPixel(x, y, isLit(image.pixelColor(x, y)) ? 1 : 0);
    }
    return lit;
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

// The tray's picture of 77 (two digits) above 188 (three, in a narrower font), as the tray asks
// for it: at `size`, on a screen of `scale`.
QImage trayPicture(QSize size, qreal scale) {
    QGageTrayIconEngine picture(APP_LIMITS);
    picture.setTemps(77, 188);
    return picture.scaledPixmap(size, QIcon::Normal, QIcon::Off, scale)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// The largest square in the middle of the picture, which the icon fills.
QRect squareOf(const QImage& picture) {
    const int side = std::min(picture.width(), picture.height());
    return {(picture.width() - side) / 2, (picture.height() - side) / 2, side, side};
}

// The digits of each line: above, then below.
std::array<Line, 2> linesOf(const QImage& picture) {
    const QRect square = squareOf(picture);
    const int middle = square.top() + square.height() / 2;
    return {readLine(picture, square.top(), middle - 1),
            readLine(picture, middle, square.bottom())};
}

// Sizes and resolutions a tray asks for: square or not, larger than the design's 16 pixels, on
// screens at 100 %, 150 % and 200 %.
void addTraySizes() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("16 x 16") << QSize(16, 16) << 1.0;
    QTest::newRow("16 x 16 at 200 %") << QSize(16, 16) << 2.0;
    QTest::newRow("16 x 16 at 150 %") << QSize(16, 16) << 1.5;
    QTest::newRow("22 x 22") << QSize(22, 22) << 1.0;
    QTest::newRow("32 x 32") << QSize(32, 32) << 1.0;
    QTest::newRow("24 x 16, wider than tall") << QSize(24, 16) << 1.0;
    QTest::newRow("16 x 22, taller than wide") << QSize(16, 22) << 1.0;
    QTest::newRow("40 x 24 at 150 %") << QSize(40, 24) << 1.5;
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
    void digitsKeepTheirProportionsAtEverySize_data();
    void digitsKeepTheirProportionsAtEverySize();
    void eachLineStandsOnADarkBacking_data();
    void eachLineStandsOnADarkBacking();
};

void TestQGageTrayIcon::isASixteenPixelTransparentImage() {
    QGageTrayIcon icon(APP_LIMITS);
    const QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);

    QImage transparent(16, 16, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    QCOMPARE(image, transparent);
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
    // A row without digits at the bottom of each half keeps the two numbers apart.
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
            if (inkOutside(whole, half) > 0 ||
                litIn(whole.copy(half)) != litIn(icon.copy(0, top, 16, 8)))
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

void TestQGageTrayIcon::digitsKeepTheirProportionsAtEverySize_data() {
    addTraySizes();
}

// The digits' ink is the design's, scaled alike across and down, within a pixel or two; and the
// picture stands in the middle of a tray's space that is not square.
void TestQGageTrayIcon::digitsKeepTheirProportionsAtEverySize() {
    QFETCH(QSize, size);
    QFETCH(qreal, scale);
    const std::array<Line, 2> design = linesOf(trayPicture(QSize(16, 16), 1));

    const QImage picture = trayPicture(size, scale);

    const QRect square = squareOf(picture);
    const qreal enlarged = square.width() / 16.0;
    const std::array<Line, 2> lines = linesOf(picture);
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const QRect ink = lines.at(line).ink;
        const QRect expected = design.at(line).ink;
        const QString seen = QString("line %1: %2 x %3 at %4, %5, the design's %6 x %7 at %8, %9")
                                 .arg(line)
                                 .arg(ink.width())
                                 .arg(ink.height())
                                 .arg(ink.x() - square.x())
                                 .arg(ink.y() - square.y())
                                 .arg(expected.width())
                                 .arg(expected.height())
                                 .arg(expected.x())
                                 .arg(expected.y());
        QVERIFY2(square.contains(ink), qPrintable(seen));
        QVERIFY2(std::abs(ink.width() - expected.width() * enlarged) <= 2, qPrintable(seen));
        QVERIFY2(std::abs(ink.height() - expected.height() * enlarged) <= 2, qPrintable(seen));
        QVERIFY2(std::abs(ink.x() - square.x() - expected.x() * enlarged) <= 2, qPrintable(seen));
        QVERIFY2(std::abs(ink.y() - square.y() - expected.y() * enlarged) <= 2, qPrintable(seen));
    }
}

void TestQGageTrayIcon::eachLineStandsOnADarkBacking_data() {
    addTraySizes();
}

// Behind and around each line's digits, a pixel beyond their ink each way within its half, the
// picture is dark and opaque, so that yellow and green read on a light panel too. The corners of
// that area may be rounded off.
void TestQGageTrayIcon::eachLineStandsOnADarkBacking() {
    QFETCH(QSize, size);
    QFETCH(qreal, scale);

    const QImage picture = trayPicture(size, scale);

    const QRect square = squareOf(picture);
    const int middle = square.top() + square.height() / 2;
    const std::array<QRect, 2> halves{
        QRect(QPoint(square.left(), square.top()), QPoint(square.right(), middle - 1)),
        QRect(QPoint(square.left(), middle), square.bottomRight())};
    const std::array<Line, 2> lines = linesOf(picture);
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const QRect around = lines.at(line).ink.adjusted(-1, -1, 1, 1).intersected(halves.at(line));
        const QList<QPoint> corners{around.topLeft(), around.topRight(), around.bottomLeft(),
                                    around.bottomRight()};
        QStringList notDark;
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (int x = around.left(); x <= around.right(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                if (corners.contains(QPoint(x, y)) || isLit(pixel) || isDark(pixel))
                    continue;
                notDark << QString("%1,%2 %3 alpha %4")
                               .arg(x)
                               .arg(y)
                               .arg(pixel.name())
                               .arg(pixel.alpha());
            }
        }
        QVERIFY2(notDark.isEmpty(),
                 qPrintable(QString("line %1: ").arg(line) + notDark.join("; ")));
    }
}

QTEST_MAIN(TestQGageTrayIcon)
#include "tst_QGageTrayIcon.moc"
