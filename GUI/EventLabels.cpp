/*
 * Places all labels in the constructor, one mark at a time, and afterwards only hands out the
 * result. For each mark, place() measures the room on both sides in each row, picks a spot and
 * appends to _labels, which the next measurements read as obstacles. The order of placing
 * therefore decides who gets the room. `rows` must be at least 1, since the band's height is
 * divided by it.
 */
#include "EventLabels.h"

#include <algorithm>
#include <vector>

EventLabels::EventLabels(const QList<Mark>& marks, const QRectF& band, int rows,
                         const QFontMetricsF& metrics)
    : _marks(marks), _band(band), _rows(rows), _metrics(metrics) {
    // From the last mark to the first, so that the newest choose while the band is still empty.
    for (int mark = static_cast<int>(marks.size()) - 1; mark >= 0; --mark)
        place(mark);
}

double EventLabels::roomFrom(double left, int row) const {
    if (left < _band.left())
        return 0;
    double limit = _band.right();
    for (const Mark& mark : _marks) {
        // Marks up to GAP before `left` are passed over, which includes the label's own. For marks
        // at 100 and 160, `left` is 103, the limit 157 and the room 54.
        if (mark.x > left - GAP)
            limit = std::min(limit, mark.x - GAP);
    }
    for (const Label& label : _labels) {
        // Labels ending before `left` do not matter. One that covers it puts the limit to the left
        // of it, and the room then comes out as 0.
        if (label.row == row && label.rect.right() + GAP > left)
            limit = std::min(limit, label.rect.left() - GAP);
    }
    return std::max(0.0, limit - left);
}

// The mirror of roomFrom: for a mark at 100 with another at 40, `right` is 97, the limit 43 and
// the room 54.
double EventLabels::roomUpTo(double right, int row) const {
    if (right > _band.right())
        return 0;
    double limit = _band.left();
    for (const Mark& mark : _marks) {
        if (mark.x < right + GAP)
            limit = std::max(limit, mark.x + GAP);
    }
    for (const Label& label : _labels) {
        if (label.row == row && label.rect.left() - GAP < right)
            limit = std::max(limit, label.rect.right() + GAP);
    }
    return std::max(0.0, right - limit);
}

QRectF EventLabels::rowRect(int row, double left, double width) const {
    const double height = _band.height() / _rows;
    return {left, _band.top() + row * height, width, height};
}

void EventLabels::place(int mark) {
    const double x = _marks[mark].x;
    const QString& text = _marks[mark].text;
    const double width = _metrics.horizontalAdvance(text);
    struct Place {
        int row;
        bool rightwards;
        double room;
    };
    // In the order they are preferred: rightwards of the mark, as a label is looked for, then
    // leftwards; the upper rows first.
    std::vector<Place> places;
    for (const bool rightwards : {true, false}) {
        for (int row = 0; row < _rows; ++row)
            places.push_back(
                {row, rightwards, rightwards ? roomFrom(x + GAP, row) : roomUpTo(x - GAP, row)});
    }
    // The first where the whole text fits, else the roomiest.
    const auto fits = std::find_if(places.begin(), places.end(),
                                   [width](const Place& place) { return place.room >= width; });
    const Place chosen =
        fits != places.end()
            ? *fits
            : *std::max_element(places.begin(), places.end(),
                                [](const Place& a, const Place& b) { return a.room < b.room; });
    // A text 30 wide needs only its own 30. One 200 wide is left out with 40 of room, but
    // shortened with 60.
    if (chosen.room < std::min(width, LEAST_WIDTH))
        return;
    const QString shown =
        chosen.room >= width ? text : _metrics.elidedText(text, Qt::ElideRight, chosen.room);
    // Measured again because a shortened text can be narrower than its room, and a label on the
    // left must still end GAP before its mark.
    const double shownWidth = _metrics.horizontalAdvance(shown);
    const double left = chosen.rightwards ? x + GAP : x - GAP - shownWidth;
    _labels.append({mark, chosen.row, shown, rowRect(chosen.row, left, shownWidth)});
}
