#pragma once

#include <QChar>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QPixmap>

#include <array>
#include <optional>

// A label for a reading that changes every second. Its few characters (digits and a unit) are
// each drawn once into a picture of their own, for its font, colour and resolution, and a new
// text is put together from those pictures: a fraction of what laying out and drawing the text
// again costs. It paints all of its pixels, its background too, so that nothing behind it is
// painted again when its text changes.
class ValueLabel : public QLabel {
public:
    explicit ValueLabel(QWidget* parent = nullptr);

    // Sets the text, and asks for the paint of only the columns where its glyphs change: a
    // reading that differs from the last in a digit repaints that digit and what overhangs it.
    void showText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Glyph {
        QPixmap picture;
        qreal advance;
        // Without ink, like a space: nothing to draw.
        bool blank;
        QSizeF size;
    };
    const Glyph& glyphOf(QChar character);
    bool lookChanged() const;
    // Forgets the pictures when they were drawn for another font, colour or resolution.
    void takeLook();
    QRect changedColumns(const QString& before, const QString& after);
    // Whether each glyph of one takes the room of the other's at its place.
    bool sameAdvances(QStringView first, QStringView second);
    qreal widthOf(QStringView text);

    // Whether the font or the colours may have changed since the pictures were drawn.
    bool _lookMayHaveChanged = true;
    // What the pictures were drawn for.
    QFont _drawnFont;
    qreal _drawnHeight = 0;
    QColor _drawnColor;
    qreal _drawnRatio = 0;
    // The digits and the other characters below 128, which a label asks for several times a
    // reading, by their code; the others in a hash, whose references last until its next insert.
    std::array<std::optional<Glyph>, 128> _asciiGlyphs;
    QHash<QChar, Glyph> _glyphs;
};
