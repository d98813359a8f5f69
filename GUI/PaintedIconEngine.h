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
    // Sets `painter` up so that its units are its device's pixels, from the top left corner of the
    // largest square in the middle of `rect`; returns that square's side in pixels. Drawn in whole
    // pixels of a square, a picture keeps its proportions whatever size, shape and resolution it
    // is asked for.
    static int mapPixelSquareOnto(QPainter& painter, const QRect& rect);
};
