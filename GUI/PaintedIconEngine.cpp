/*
 * Renders pixmaps by running the subclass's paint() on a transparent picture, and offers two ways
 * to map a painter onto a rectangle. Both change the painter's transform and leave restoring it to
 * the caller.
 */
#include "PaintedIconEngine.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

QPixmap PaintedIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1);
}

QPixmap PaintedIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                        qreal scale) {
    QPixmap picture(size * scale);
    // Lets paint() work in units of `size`: 16x16 at scale 2 has 32x32 pixels but is still painted
    // as a 16x16 rect.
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

int PaintedIconEngine::mapPixelSquareOnto(QPainter& painter, const QRect& rect) {
    const qreal ratio = painter.device()->devicePixelRatio();
    const QSize pixels = (QSizeF(rect.size()) * ratio).toSize();
    const int side = std::min(pixels.width(), pixels.height());
    painter.translate(rect.topLeft());
    painter.scale(1 / ratio, 1 / ratio);
    // In device pixels after the scaling above: a 24x16 rect at ratio 2 is 48x32 pixels, so the
    // side is 32 and the square moves 8 right.
    painter.translate((pixels.width() - side) / 2, (pixels.height() - side) / 2);
    return side;
}
