#include "QGageTrayIcon.h"

#include "AppColors.h"

#include <QColor>
#include <QFont>
#include <QPainter>

#include <tuple>

namespace {

constexpr int FONT_POINT_SIZE = QGageTrayIcon::_SIZE.height() / 2;
constexpr int UPPER_BASELINE = QGageTrayIcon::_SIZE.height() / 2 - 1;
constexpr int LOWER_BASELINE = QGageTrayIcon::_SIZE.height();
constexpr int TWO_DIGIT_X = 2;
constexpr int THREE_DIGIT_X = -1;
const QString MISSING_MARK = "--";

const Colors& colorOf(Reading value, std::optional<QGageTrayIcon::Limits> limits) {
    if (!value)
        return Colors::RED;
    if (limits && *value >= limits->second)
        return Colors::RED;
    if (limits && *value >= limits->first)
        return Colors::YELLOW;
    return Colors::GREEN;
}

void drawVal(QPainter& painter, int y, Reading value, std::optional<QGageTrayIcon::Limits> limits) {
    const auto [red, green, blue] = colorOf(value, limits).rgb();
    painter.setPen(QColor(red, green, blue));
    const int x = value && *value >= 100 ? THREE_DIGIT_X : TWO_DIGIT_X;
    painter.drawText(x, y, value ? QString::number(*value) : MISSING_MARK);
}

} // namespace

QGageTrayIcon::QGageTrayIcon(std::optional<LimitPairs> tempColorLimits)
    : QPixmap(_SIZE), _tempColorLimits(tempColorLimits) {
    fill(Qt::transparent);
}

void QGageTrayIcon::update(Reading upper, Reading lower) {
    fill(Qt::transparent);
    QPainter painter(this);
    QFont font("Consolas", FONT_POINT_SIZE);
    font.setStyleHint(QFont::Monospace);
    painter.setFont(font);
    std::optional<Limits> upperLimits;
    std::optional<Limits> lowerLimits;
    if (_tempColorLimits)
        std::tie(upperLimits, lowerLimits) = *_tempColorLimits;
    drawVal(painter, UPPER_BASELINE, upper, upperLimits);
    drawVal(painter, LOWER_BASELINE, lower, lowerLimits);
}
