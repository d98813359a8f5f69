#include "QGageTrayIconEngine.h"

#include <QPainter>

QGageTrayIconEngine::QGageTrayIconEngine(std::optional<QGageTrayIcon::LimitPairs> tempColorLimits)
    : _tempColorLimits(tempColorLimits),
      _upper(QGageTrayIcon::lineOf(std::nullopt, QGageTrayIcon::upperLimits(tempColorLimits))),
      _lower(QGageTrayIcon::lineOf(std::nullopt, QGageTrayIcon::lowerLimits(tempColorLimits))) {}

bool QGageTrayIconEngine::setTemps(Reading upper, Reading lower) {
    const QGageTrayIcon::Line upperLine =
        QGageTrayIcon::lineOf(upper, QGageTrayIcon::upperLimits(_tempColorLimits));
    const QGageTrayIcon::Line lowerLine =
        QGageTrayIcon::lineOf(lower, QGageTrayIcon::lowerLimits(_tempColorLimits));
    if (upperLine == _upper && lowerLine == _lower)
        return false;
    _upper = upperLine;
    _lower = lowerLine;
    return true;
}

void QGageTrayIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) {
    painter->save();
    painter->translate(rect.topLeft());
    painter->scale(qreal(rect.width()) / QGageTrayIcon::_SIZE.width(),
                   qreal(rect.height()) / QGageTrayIcon::_SIZE.height());
    QGageTrayIcon::paint(*painter, _upper, _lower);
    painter->restore();
}

QPixmap QGageTrayIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1);
}

QPixmap QGageTrayIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                          qreal scale) {
    QPixmap picture(size * scale);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(&painter, QRect(QPoint(), size), mode, state);
    return picture;
}

QSize QGageTrayIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    return size;
}

QIconEngine* QGageTrayIconEngine::clone() const {
    return new QGageTrayIconEngine(*this);
}

QString QGageTrayIconEngine::key() const {
    return "QGageTrayIconEngine";
}
