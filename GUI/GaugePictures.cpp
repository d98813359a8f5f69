/*
 * Keeps pictures of a progress bar and puts a bar of any length together from them. paint() and
 * contents() use what drawFor() left behind, so they are to be called after it returned true for
 * the bar's present look.
 */
#include "GaugePictures.h"

#include <QPainter>
#include <QProgressBar>
#include <QStyleOptionProgressBar>

#include <utility>

bool GaugePictures::drawFor(const QProgressBar& bar, const QStyleOptionProgressBar& option,
                            const QBrush& behind) {
    const Look look{option.rect.size(), bar.devicePixelRatioF(), option.state, behind};
    if (look != _look) {
        if (look != _asked) {
            _asked = look;
            return false;
        }
        // Set before drawAt(), which takes the pixel ratio and the background from it.
        _look = look;
        _empty = drawAt(bar, option, option.minimum);
        _fullByStyleSheet.clear();
        _contents = bar.style()->subElementRect(QStyle::SE_ProgressBarContents, &option, &bar);
    }
    auto full = _fullByStyleSheet.constFind(bar.styleSheet());
    if (full == _fullByStyleSheet.cend())
        full = _fullByStyleSheet.insert(bar.styleSheet(), drawAt(bar, option, option.maximum));
    // Looked up anew on each call, since an insertion may move the hash's pictures.
    _full = &*full;
    return true;
}

QPixmap GaugePictures::drawAt(const QProgressBar& bar, QStyleOptionProgressBar option,
                              int progress) const {
    QPixmap picture(option.rect.size() * _look.ratio);
    picture.setDevicePixelRatio(_look.ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(option.rect, _look.behind);
    option.progress = progress;
    bar.style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, &bar);
    return picture;
}

void GaugePictures::paint(QPainter& painter, int chunkLength, const QRect& area) const {
    // With the inside starting at 1 and 50 pixels filled, columns 0 to 50 come from the full
    // picture and the rest from the empty one.
    const int split = _contents.left() + chunkLength;
    const int height = _look.size.height();
    const QRect filled = QRect(0, 0, split, height) & area;
    const QRect empty = QRect(split, 0, _look.size.width() - split, height) & area;
    for (const auto& [part, picture] : {std::pair{filled, _full}, std::pair{empty, &_empty}}) {
        if (part.isEmpty())
            continue;
        // The source is in the picture's device pixels: at a ratio of 2, column 51 is read from
        // 102.
        const QRectF source(part.topLeft() * _look.ratio, part.size() * _look.ratio);
        painter.drawPixmap(QRectF(part), *picture, source);
    }
}
