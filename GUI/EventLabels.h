#pragma once

#include <QFontMetricsF>
#include <QList>
#include <QRectF>
#include <QString>

// Where the labels of the history's event marks go. The marks are vertical lines that run from a
// band of rows above the plot down through it; each label goes in the band, beside its own
// mark, where no mark's line runs through it and no other label covers it: to its right where
// it fits, else to its left. The newest go first: where there is not room for a whole text it is
// shortened, and where there is none at all it is left out, the plot's readout giving it by the
// mark.
class EventLabels {
public:
    struct Mark {
        double x;
        QString text;
    };
    struct Label {
        // Of the marks as given.
        int mark;
        // Of the band's, from the top.
        int row;
        // Shortened where it had to be.
        QString text;
        QRectF rect;
    };

    // Space kept between a label's text and any line or other label.
    static constexpr double GAP = 3;
    // A label that would be shorter than this is left out, as it would say too little.
    static constexpr double LEAST_WIDTH = 48;

    // Of `marks` oldest first, in a band of `rows` rows of text.
    EventLabels(const QList<Mark>& marks, const QRectF& band, int rows,
                const QFontMetricsF& metrics);

    // Newest first.
    const QList<Label>& labels() const { return _labels; }

private:
    // The widest a label can be from `left` rightwards, or from `right` leftwards, in `row`.
    double roomFrom(double left, int row) const;
    double roomUpTo(double right, int row) const;
    QRectF rowRect(int row, double left, double width) const;
    void place(int mark);

    QList<Mark> _marks;
    QRectF _band;
    int _rows;
    QFontMetricsF _metrics;
    QList<Label> _labels;
};
