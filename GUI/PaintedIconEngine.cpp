#include "PaintedIconEngine.h"

#include <QPainter>

QPixmap PaintedIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1);
}

QPixmap PaintedIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                        qreal scale) {
    QPixmap picture(size * scale);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(&painter, QRect(QPoint(), size), mode, state);
    return picture;
}

QSize PaintedIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    return size;
}

void PaintedIconEngine::mapDesignOnto(QPainter& painter, const QRect& rect, qreal designSide) {
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / designSide, rect.height() / designSide);
}
