#include "QGageTrayIcon.h"

#include "AppColors.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <utility>

namespace {

constexpr int WIDTH = QGageTrayIcon::_SIZE.width();
constexpr int HALF_HEIGHT = QGageTrayIcon::_SIZE.height() / 2;
constexpr int HIGHEST = 199;
constexpr int MOST_DIGITS = 3;
const QString MISSING_MARK = "--";
const QString DIGITS = "0123456789";

// Every text of `length` characters that a line can show.
QStringList textsOfLength(int length) {
    QStringList texts;
    for (int value = 0; value <= HIGHEST; ++value) {
        if (QString::number(value).size() == length)
            texts.append(QString::number(value));
    }
    if (length == MISSING_MARK.size())
        texts.append(MISSING_MARK);
    return texts;
}

// The platform's "Consolas" at the largest pixel size at which all these texts fit in a half:
// no wider than the image, and the digits a row short of half of it, so that the two numbers do
// not touch. Crisp pixels read better than smoothed ones at this size.
QFont fittingFont(const QStringList& texts) {
    QFont font("Consolas");
    font.setStyleHint(QFont::Monospace);
    font.setStyleStrategy(QFont::NoAntialias);
    for (int pixels = 2 * HALF_HEIGHT; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        bool fits = metrics.tightBoundingRect(DIGITS).height() < HALF_HEIGHT;
        for (const QString& text : texts)
            fits = fits && metrics.tightBoundingRect(text).width() <= WIDTH;
        if (fits)
            return font;
    }
    return font;
}

struct Fonts {
    QFont upToTwoDigits = fittingFont(textsOfLength(1) + textsOfLength(2));
    QFont threeDigits = fittingFont(textsOfLength(MOST_DIGITS));
};

// Worked out once, the first time the icon is drawn.
const Fonts& fonts() {
    static const Fonts fonts;
    return fonts;
}

const QColor BACKING = Colors::DARK_GREY.color();
constexpr int OUTLINE_PIXELS = 256;

// `design`, a part of the design's square, on a square `scale` times as large, its edges on
// whole pixels.
QRect scaled(const QRect& design, qreal scale) {
    const QPoint topLeft(qRound(design.left() * scale), qRound(design.top() * scale));
    const QPoint end(qRound((design.right() + 1) * scale), qRound((design.bottom() + 1) * scale));
    return {topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())};
}

// The ink of `text` in `font`, its baseline's start at 0, as the font's metrics give it. Measuring
// ink is most of what a redraw costs: it is done once for each of the few texts a line shows (0 to
// 199 and the dash).
QRect inkOf(const QString& text, const QFont& font) {
    static QHash<std::pair<QString, int>, QRect> measured;
    const std::pair key(text, font.pixelSize());
    if (const auto known = measured.constFind(key); known != measured.cend())
        return *known;
    const QRect ink = QFontMetrics(font).tightBoundingRect(text);
    measured.insert(key, ink);
    return ink;
}

// Where a line's text has its ink in the design, `top` rows down: as the font's pixels fall, on a
// drawing of it, which the font's metrics only come near.
QRect designInk(const QString& text, int top) {
    static QHash<QString, QRect> measured;
    if (const auto known = measured.constFind(text); known != measured.cend())
        return known->translated(0, top);
    QImage drawn(QGageTrayIcon::_SIZE, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setFont(QGageTrayIcon::fontFor(text));
    painter.setPen(Qt::white);
    painter.drawText(QGageTrayIcon::origin(text), text);
    painter.end();
    QRect ink;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            ink |= qAlpha(drawn.pixel(x, y)) > 0 ? QRect(x, y, 1, 1) : QRect();
    }
    measured.insert(text, ink);
    return ink.translated(0, top);
}

// Where a line's backing lies in the design: a pixel around the text's ink across, and around
// the digits' height whatever the text, so that a dash has the backing digits would have; within
// the line's half.
QRect designBacking(const QString& text, int top) {
    const QRect ink = designInk(text, top);
    const QRect digits = inkOf(DIGITS, QGageTrayIcon::fontFor(text))
                             .translated(QGageTrayIcon::origin(text) + QPoint(0, top));
    const QRect around(QPoint(ink.left() - 1, digits.top() - 1),
                       QPoint(ink.right() + 1, digits.bottom() + 1));
    return around.intersected(QRect(0, top, WIDTH, HALF_HEIGHT));
}

// The outline of `text` in the font of its line, taken large enough that no hinting bends it.
QPainterPath outlineOf(const QString& text) {
    static QHash<QString, QPainterPath> outlines;
    if (const auto known = outlines.constFind(text); known != outlines.cend())
        return *known;
    QFont font = QGageTrayIcon::fontFor(text);
    font.setPixelSize(OUTLINE_PIXELS);
    QPainterPath outline;
    outline.addText(0, 0, font, text);
    outlines.insert(text, outline);
    return outline;
}

// At the design's size the font's own pixels. At any other the glyphs' outline, laid onto where
// the design has their ink: a font of another size has digits of other proportions.
void drawText(QPainter& painter, qreal scale, int top, const QGageTrayIcon::Line& line) {
    if (scale == 1) {
        painter.setFont(QGageTrayIcon::fontFor(line.text));
        painter.setPen(line.color);
        painter.drawText(QGageTrayIcon::origin(line.text) + QPoint(0, top), line.text);
        return;
    }
    const QPainterPath outline = outlineOf(line.text);
    const QRectF from = outline.boundingRect();
    const QRect onto = scaled(designInk(line.text, top), scale);
    const QTransform laid =
        QTransform::fromTranslate(-from.left(), -from.top()) *
        QTransform::fromScale(onto.width() / from.width(), onto.height() / from.height()) *
        QTransform::fromTranslate(onto.left(), onto.top());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(laid.map(outline), line.color);
    painter.restore();
}

// Each line on its backing.
void drawLine(QPainter& painter, qreal scale, int top, const QGageTrayIcon::Line& line) {
    const qreal radius = 1.5 * scale;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BACKING);
    painter.drawRoundedRect(scaled(designBacking(line.text, top), scale), radius, radius);
    painter.restore();
    drawText(painter, scale, top, line);
}

} // namespace

QGageTrayIcon::QGageTrayIcon(std::optional<LimitPairs> tempColorLimits)
    : QPixmap(_SIZE), _tempColorLimits(tempColorLimits) {
    fill(Qt::transparent);
}

void QGageTrayIcon::update(Reading upper, Reading lower) {
    fill(Qt::transparent);
    QPainter painter(this);
    paint(painter, WIDTH, lineOf(upper, upperLimits(_tempColorLimits)),
          lineOf(lower, lowerLimits(_tempColorLimits)));
}

QGageTrayIcon::Line QGageTrayIcon::lineOf(Reading value, std::optional<Limits> limits) {
    if (!value)
        return {MISSING_MARK, Colors::RED.color()};
    const Colors* color = &Colors::GREEN;
    if (limits && *value >= limits->second)
        color = &Colors::RED;
    else if (limits && *value >= limits->first)
        color = &Colors::YELLOW;
    // Like the gauges, the icon shows what fits: a reading past its highest number shows that.
    return {QString::number(std::clamp<qint64>(*value, 0, HIGHEST)), color->color()};
}

std::optional<QGageTrayIcon::Limits>
QGageTrayIcon::upperLimits(const std::optional<LimitPairs>& limits) {
    return limits ? std::optional(limits->first) : std::nullopt;
}

std::optional<QGageTrayIcon::Limits>
QGageTrayIcon::lowerLimits(const std::optional<LimitPairs>& limits) {
    return limits ? std::optional(limits->second) : std::nullopt;
}

void QGageTrayIcon::paint(QPainter& painter, int side, const Line& upper, const Line& lower) {
    const qreal scale = qreal(side) / WIDTH;
    drawLine(painter, scale, 0, upper);
    drawLine(painter, scale, HALF_HEIGHT, lower);
}

QFont QGageTrayIcon::fontFor(const QString& text) {
    return text.size() >= MOST_DIGITS ? fonts().threeDigits : fonts().upToTwoDigits;
}

QPoint QGageTrayIcon::origin(const QString& text) {
    // Centred across, and the digits' ink centred in the half; a dash sits where digits would.
    const QFont font = fontFor(text);
    const QRect ink = inkOf(text, font);
    const QRect digits = inkOf(DIGITS, font);
    return {(WIDTH - ink.width()) / 2 - ink.left(),
            (HALF_HEIGHT - digits.height()) / 2 - digits.top()};
}
