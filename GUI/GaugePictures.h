#pragma once

#include <QBrush>
#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStyle>

class QPainter;
class QProgressBar;
class QStyleOptionProgressBar;

// A horizontal bar as its style draws it, twice: empty and full, the full one in each colour its
// filled part has had, which the bar's own style sheet gives. A bar filled to any length is
// put together from the two, the full one's columns up to the end of the filled part and the
// empty one's after it: the style (its sheet's rounded border above all) draws the bar once for
// each new look, not once a reading.
class GaugePictures {
public:
    // Whether there are pictures of the bar as it looks now; `behind` is what shows past its
    // rounded corners. They are drawn the second time the bar is painted with a look: a bar
    // painted once with it, as every bar is at start-up, is cheaper drawn by the style itself.
    bool drawFor(const QProgressBar& bar, const QStyleOptionProgressBar& option,
                 const QBrush& behind);
    // Forgets the pictures: the bar's style, palette or font has changed otherwise than by its own
    // style sheet's colour for the filled part.
    void clear() { _look = _asked = {}; }
    // The bar's inside, where the filled part goes.
    QRect contents() const { return _contents; }
    // The bar filled to `chunkLength` pixels, within `area`.
    void paint(QPainter& painter, int chunkLength, const QRect& area) const;

private:
    // What the pictures depend on, but for the style and palette, whose changes clear() them.
    struct Look {
        QSize size;
        qreal ratio = 0;
        QStyle::State state;
        QBrush behind;
        bool operator==(const Look&) const = default;
    };

    QPixmap drawAt(const QProgressBar& bar, QStyleOptionProgressBar option, int progress) const;

    Look _look;
    // The look last asked for, before its pictures are drawn.
    Look _asked;
    QPixmap _empty;
    QHash<QString, QPixmap> _fullByStyleSheet;
    const QPixmap* _full = nullptr;
    QRect _contents;
};
