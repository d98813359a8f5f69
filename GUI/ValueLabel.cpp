/*
 * Paints the label's text as a row of cached character pictures: paintEvent() empties the cache
 * once font, colour or pixel ratio differs from what it was drawn for, then takes each character
 * from glyphOf(), which draws the missing ones.
 */
#include "ValueLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Room on either side of a character's advance for ink that overhangs it.
constexpr qreal OVERHANG = 2;

} // namespace

const ValueLabel::Glyph& ValueLabel::glyphOf(QChar character) {
    if (const auto drawn = _glyphs.constFind(character); drawn != _glyphs.cend())
        return *drawn;
    const QFontMetricsF metrics(_drawnFont);
    const qreal advance = metrics.horizontalAdvance(character);
    const QSizeF size(advance + 2 * OVERHANG, metrics.height());
    // toSize() may round down, so a pixel is added each way: 9 by 17 at ratio 1.25 is 11.25 by
    // 21.25, rounded to 11 by 21 and made 12 by 22.
    QPixmap picture((size * _drawnRatio).toSize() + QSize(1, 1));
    picture.setDevicePixelRatio(_drawnRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(_drawnFont);
    painter.setPen(_drawnColor);
    painter.drawText(QPointF(OVERHANG, metrics.ascent()), QString(character));
    // The reference holds only until the next insertion.
    return *_glyphs.insert(character, {picture, advance});
}

void ValueLabel::paintEvent(QPaintEvent*) {
    const QColor color = palette().color(foregroundRole());
    const qreal ratio = devicePixelRatioF();
    if (font() != _drawnFont || color != _drawnColor || ratio != _drawnRatio) {
        _drawnFont = font();
        _drawnColor = color;
        _drawnRatio = ratio;
        _glyphs.clear();
    }
    // Where a plain label puts its text: on the left, centred in height.
    const QRect area = contentsRect();
    const qreal top = area.top() + (area.height() - QFontMetricsF(font()).height()) / 2;
    QPainter painter(this);
    qreal left = area.left();
    for (const QChar character : text()) {
        const Glyph& glyph = glyphOf(character);
        // The picture starts OVERHANG early, so the character's origin falls on left.
        painter.drawPixmap(QPointF(left - OVERHANG, top), glyph.picture);
        left += glyph.advance;
    }
}
