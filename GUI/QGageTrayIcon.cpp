#include "QGageTrayIcon.h"

#include "AppColors.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

#include <algorithm>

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

void drawLine(QPainter& painter, int top, const QGageTrayIcon::Line& line) {
    painter.setFont(QGageTrayIcon::fontFor(line.text));
    painter.setPen(line.color);
    painter.drawText(QGageTrayIcon::origin(line.text) + QPoint(0, top), line.text);
}

} // namespace

QGageTrayIcon::QGageTrayIcon(std::optional<LimitPairs> tempColorLimits)
    : QPixmap(_SIZE), _tempColorLimits(tempColorLimits) {
    fill(Qt::transparent);
}

void QGageTrayIcon::update(Reading upper, Reading lower) {
    fill(Qt::transparent);
    QPainter painter(this);
    paint(painter, lineOf(upper, upperLimits(_tempColorLimits)),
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

void QGageTrayIcon::paint(QPainter& painter, const Line& upper, const Line& lower) {
    drawLine(painter, 0, upper);
    drawLine(painter, HALF_HEIGHT, lower);
}

QFont QGageTrayIcon::fontFor(const QString& text) {
    return text.size() >= MOST_DIGITS ? fonts().threeDigits : fonts().upToTwoDigits;
}

QPoint QGageTrayIcon::origin(const QString& text) {
    // Measuring the ink is most of what a redraw costs: it is done once for each of the few texts
    // a line shows (0 to 199 and the dash).
    static QHash<QString, QPoint> measured;
    if (const auto known = measured.constFind(text); known != measured.cend())
        return *known;
    // Centred across, and the digits' ink centred in the half; a dash sits where digits would.
    const QFontMetrics metrics(fontFor(text));
    const QRect ink = metrics.tightBoundingRect(text);
    const QRect digits = metrics.tightBoundingRect(DIGITS);
    const QPoint start((WIDTH - ink.width()) / 2 - ink.left(),
                       (HALF_HEIGHT - digits.height()) / 2 - digits.top());
    measured.insert(text, start);
    return start;
}
