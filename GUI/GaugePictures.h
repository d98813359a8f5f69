#pragma once

#include <QBrush>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStyle>

class QPainter;
class QProgressBar;
class QStyleOptionProgressBar;

// A horizontal bar as its style draws it, twice: empty and full. A bar filled to any length is
// put together from the two, the full one's columns up to the end of the filled part and the
// empty one's after it: the style (its sheet's rounded border above all) draws the bar once for
// each new look, not once a reading.
class GaugePictures {
public:
    // Draws the pictures again when the bar no longer looks as it did; `behind` is what shows
    // past its rounded corners.
    void drawFor(const QProgressBar& bar, const QStyleOptionProgressBar& option,
                 const QBrush& behind);
    // Forgets the pictures: the bar's style, palette or font has changed.
    void clear() { _look = {}; }
    // The bar's inside, where the filled part goes.
    QRect contents() const { return _contents; }
    // The bar filled to `chunkLength` pixels, within `area`.
    void paint(QPainter& painter, int chunkLength, const QRect& area) const;

private:
    // What the pictures depend on.
    struct Look {
        QSize size;
        qreal ratio = 0;
        QStyle::State state;
        QString styleSheet;
        qint64 palette = 0;
        QBrush behind;
        bool operator==(const Look&) const = default;
    };

    QPixmap drawAt(const QProgressBar& bar, QStyleOptionProgressBar option, int progress) const;

    Look _look;
    QPixmap _empty;
    QPixmap _full;
    QRect _contents;
};
