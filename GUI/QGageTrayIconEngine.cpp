/*
 * Keeps the two lines of the tray picture and draws them on demand. setTemps() turns readings into
 * lines and reports whether they differ from the kept ones; paint() draws what is kept at that
 * moment. Asking for a repaint is left to the caller.
 */
#include "QGageTrayIconEngine.h"

#include "AppColors.h"

#include <QPainter>

#include <algorithm>

// Until the first setTemps() both lines are the red dash of a missing reading.
QGageTrayIconEngine::QGageTrayIconEngine(std::optional<QGageTrayIcon::LimitPairs> tempColorLimits)
    : _tempColorLimits(tempColorLimits),
      _upper(QGageTrayIcon::lineOf(std::nullopt, QGageTrayIcon::upperLimits(tempColorLimits))),
      _lower(QGageTrayIcon::lineOf(std::nullopt, QGageTrayIcon::lowerLimits(tempColorLimits))) {}

bool QGageTrayIconEngine::setTemps(Reading upper, Reading lower) {
    const QGageTrayIcon::Line upperLine =
        QGageTrayIcon::lineOf(upper, QGageTrayIcon::upperLimits(_tempColorLimits));
    const QGageTrayIcon::Line lowerLine =
        QGageTrayIcon::lineOf(lower, QGageTrayIcon::lowerLimits(_tempColorLimits));
    // Lines are compared, not readings: 205 rising to 210 still shows 199, a change only if the
    // colour differs.
    if (upperLine == _upper && lowerLine == _lower)
        return false;
    _upper = upperLine;
    _lower = lowerLine;
    return true;
}

void QGageTrayIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) {
    painter->save();
    const int side = mapPixelSquareOnto(*painter, rect);
    QGageTrayIcon::paint(*painter, side, _upper, _lower);
    if (_marked) {
        // One pixel of the 16-pixel design, at whatever size the tray asks for.
        const qreal width = std::max(1.0, side / qreal(QGageTrayIcon::_SIZE.width()));
        painter->setPen(QPen(QColor(Colors::RED.value()), width));
        painter->setBrush(Qt::NoBrush);
        // The pen straddles the path, so an inset of half its width keeps the frame inside: side
        // 32 gives width 2, inset 1 and a rectangle 30 across.
        painter->drawRect(QRectF(width / 2, width / 2, side - width, side - width));
    }
    painter->restore();
}

QIconEngine* QGageTrayIconEngine::clone() const {
    return new QGageTrayIconEngine(*this);
}

QString QGageTrayIconEngine::key() const {
    return "QGageTrayIconEngine";
}
