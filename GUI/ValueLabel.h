#pragma once

#include <QLabel>
#include <QStaticText>

// A label for a reading that changes every second: its text is laid out once for each new text
// rather than on every paint, which is most of what a plain label's paint costs.
class ValueLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStaticText _laidOut;
};
