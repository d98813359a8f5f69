#include "ValueLabel.h"

#include <QPainter>

void ValueLabel::paintEvent(QPaintEvent*) {
    if (_laidOut.text() != text()) {
        _laidOut.setText(text());
        _laidOut.setTextFormat(Qt::PlainText);
        _laidOut.prepare(QTransform(), font());
    }
    // Where a plain label puts its text: on the left, centred in height.
    const QRect area = contentsRect();
    const qreal top = area.top() + (area.height() - _laidOut.size().height()) / 2;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawStaticText(QPointF(area.left(), top), _laidOut);
}
