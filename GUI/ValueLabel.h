#pragma once

#include <QChar>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QPixmap>

// A label for a reading that changes every second. Its few characters (digits and a unit) are
// each drawn once into a picture of their own, for its font, colour and resolution, and a new
// text is put together from those pictures: a fraction of what laying out and drawing the text
// again costs.
class ValueLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Glyph {
        QPixmap picture;
        qreal advance;
    };
    const Glyph& glyphOf(QChar character);

    // What the pictures were drawn for.
    QFont _drawnFont;
    QColor _drawnColor;
    qreal _drawnRatio = 0;
    QHash<QChar, Glyph> _glyphs;
};
