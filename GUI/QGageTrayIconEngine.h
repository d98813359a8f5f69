#pragma once

#include "PaintedIconEngine.h"
#include "QGageTrayIcon.h"

// The tray icon's picture, drawn when the tray asks for it, at the size and resolution it asks
// for. One icon lives as long as the tray: no pixmap is made or cached per reading, so memory
// stays flat however long the program runs.
class QGageTrayIconEngine : public PaintedIconEngine {
public:
    explicit QGageTrayIconEngine(std::optional<QGageTrayIcon::LimitPairs> tempColorLimits);

    // Returns whether the picture changed: a shown number or its colour.
    bool setTemps(Reading upper, Reading lower);
    // A frame round the picture: the fail-safe is off.
    void setMarked(bool marked) { _marked = marked; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    std::optional<QGageTrayIcon::LimitPairs> _tempColorLimits;
    QGageTrayIcon::Line _upper;
    QGageTrayIcon::Line _lower;
    bool _marked = false;
};
