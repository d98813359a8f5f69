#pragma once

#include <QIconEngine>

// An icon that paints its picture at whatever size and resolution it is asked for: subclasses
// give paint(); the pixmaps are drawn from it, fresh each time and never cached.
class PaintedIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;

protected:
    // Sets `painter` up so that the square of `designSide` units fills `rect`.
    static void mapDesignOnto(QPainter& painter, const QRect& rect, qreal designSide);
};
