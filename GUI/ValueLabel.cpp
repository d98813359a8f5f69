#include "ValueLabel.h"

#include "WithoutRepaint.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Room on either side of a character's advance for ink that overhangs it.
constexpr qreal OVERHANG = 2;

bool hasNoInk(const QPixmap& picture) {
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(line, line + image.width(), [](QRgb pixel) { return qAlpha(pixel) != 0; }))
            return false;
    }
    return true;
}

} // namespace

ValueLabel::ValueLabel(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

const ValueLabel::Glyph& ValueLabel::glyphOf(QChar character) {
    const bool ascii = character.unicode() < _asciiGlyphs.size();
    if (ascii) {
        if (const std::optional<Glyph>& drawn = _asciiGlyphs[character.unicode()])
            return *drawn;
    } else if (const auto drawn = _glyphs.constFind(character); drawn != _glyphs.cend()) {
        return *drawn;
    }
    const QFontMetricsF metrics(_drawnFont);
    const qreal advance = metrics.horizontalAdvance(character);
    const QSizeF size(advance + 2 * OVERHANG, metrics.height());
    QPixmap picture((size * _drawnRatio).toSize() + QSize(1, 1));
    picture.setDevicePixelRatio(_drawnRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(_drawnFont);
    painter.setPen(_drawnColor);
    painter.drawText(QPointF(OVERHANG, metrics.ascent()), QString(character));
    painter.end();
    const Glyph drawn{picture, advance, hasNoInk(picture), picture.deviceIndependentSize()};
    if (ascii)
        return *(_asciiGlyphs[character.unicode()] = drawn);
    return *_glyphs.insert(character, drawn);
}

bool ValueLabel::lookChanged() const {
    if (devicePixelRatioF() != _drawnRatio)
        return true;
    return _lookMayHaveChanged &&
           (font() != _drawnFont || palette().color(foregroundRole()) != _drawnColor);
}

void ValueLabel::takeLook() {
    if (lookChanged()) {
        _drawnFont = font();
        _drawnHeight = QFontMetricsF(_drawnFont).height();
        _drawnColor = palette().color(foregroundRole());
        _drawnRatio = devicePixelRatioF();
        _glyphs.clear();
        _asciiGlyphs.fill(std::nullopt);
    }
    _lookMayHaveChanged = false;
}

void ValueLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        _lookMayHaveChanged = true;
    QLabel::changeEvent(event);
}

void ValueLabel::showText(const QString& text) {
    const QString before = this->text();
    if (text == before)
        return;
    const bool sameLook = !lookChanged();
    // QLabel asks for a paint of all of itself; the columns that change are asked for below.
    withoutRepaint(*this, [this, &text] { setText(text); });
    update(sameLook ? changedColumns(before, text) : rect());
}

// The glyphs before the first that differs keep their places, and so do those after the last
// that differs when the changed ones take the same room; a pixel's margin either side, for
// positions that the painter rounds.
QRect ValueLabel::changedColumns(const QString& before, const QString& after) {
    qsizetype first = 0;
    while (first < before.size() && first < after.size() && before[first] == after[first])
        ++first;
    qsizetype beforeEnd = before.size();
    qsizetype afterEnd = after.size();
    while (beforeEnd > first && afterEnd > first && before[beforeEnd - 1] == after[afterEnd - 1]) {
        --beforeEnd;
        --afterEnd;
    }
    const QStringView changedBefore = QStringView(before).sliced(first, beforeEnd - first);
    const QStringView changedAfter = QStringView(after).sliced(first, afterEnd - first);
    const qreal start = contentsRect().left() + widthOf(QStringView(before).first(first));
    const qreal end = start + (sameAdvances(changedBefore, changedAfter)
                                   ? widthOf(changedBefore)
                                   : std::max(widthOf(QStringView(before).sliced(first)),
                                              widthOf(QStringView(after).sliced(first))));
    const int left = static_cast<int>(std::floor(start - OVERHANG)) - 1;
    const int right = static_cast<int>(std::ceil(end + OVERHANG)) + 1;
    return QRect(left, 0, right - left, height()) & rect();
}

bool ValueLabel::sameAdvances(QStringView first, QStringView second) {
    if (first.size() != second.size())
        return false;
    for (qsizetype i = 0; i < first.size(); ++i) {
        const qreal advance = glyphOf(first[i]).advance;
        if (glyphOf(second[i]).advance != advance)
            return false;
    }
    return true;
}

qreal ValueLabel::widthOf(QStringView text) {
    qreal width = 0;
    for (const QChar character : text)
        width += glyphOf(character).advance;
    return width;
}

void ValueLabel::paintEvent(QPaintEvent* event) {
    takeLook();
    // Where a plain label puts its text: on the left, centred in height.
    const QRect area = contentsRect();
    const qreal top = area.top() + (area.height() - _drawnHeight) / 2;
    const QRect painted = event->rect();
    QPainter painter(this);
    // The label's own background, which is what its holder shows around it.
    painter.fillRect(painted, palette().brush(backgroundRole()));
    // A glyph is drawn when its picture reaches the painted columns, with a pixel's margin for
    // the painter's rounding of its place.
    const qreal firstColumn = painted.left() - 1;
    const qreal lastColumn = painted.right() + 1;
    qreal left = area.left();
    for (const QChar character : text()) {
        const Glyph& glyph = glyphOf(character);
        const qreal pictureLeft = left - OVERHANG;
        const bool reaches =
            pictureLeft <= lastColumn && pictureLeft + glyph.size.width() >= firstColumn;
        if (!glyph.blank && reaches)
            painter.drawPixmap(QPointF(pictureLeft, top), glyph.picture);
        left += glyph.advance;
    }
}
