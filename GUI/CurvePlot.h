#pragma once

#include "FanCurve.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

// A fan curve drawn as a plot of boost against temperature, whose points can be dragged, added
// and removed with the mouse or the keyboard. The curve stays valid throughout: a point stays
// within the ranges and between its neighbours, and there are always 2 to 8 of them.
//   Mouse: drag a point; double-click on empty ground adds one there; double-click a point
//   removes it.
//   Keyboard: Tab and Shift+Tab pick the next or previous point, and past the last or the first
//   move on to the next or previous widget, as a dialog's focus goes; tabbed into, the first point
//   (or, backwards, the last) is picked. Shift+Left and Shift+Right pick too. Left and Right move
//   the point by 1 °C, Up and Down change its boost by 1 (with Ctrl, by 10); Insert adds a point
//   between it and the next; Delete removes it.
class CurvePlot : public QWidget {
    Q_OBJECT

public:
    explicit CurvePlot(QWidget* parent = nullptr);

    void setCurve(const FanCurve& curve);
    FanCurve curve() const { return FanCurve(_points); }
    int selected() const { return _selected; }
    // The fan's temperature and boost now, shown as a marker; without a boost, a line at the
    // temperature; nothing without a temperature.
    void setCurrent(std::optional<int> temperature, std::optional<int> boost);
    // Where a point of the curve is drawn, in the widget's coordinates.
    QPointF pixelOf(const FanCurve::Point& point) const;

    QSize sizeHint() const override { return {360, 220}; }

signals:
    // By the user or from code.
    void curveChanged();
    // The user has moved, added or removed a point.
    void pointEdited();
    // Another point is picked.
    void selectedChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QRectF plotArea() const;
    FanCurve::Point valueAt(QPointF pixel) const;
    std::optional<int> pointNear(QPointF pixel) const;
    void select(int index);
    void editedByUser();
    // Moves the point, kept within the ranges and strictly between its neighbours' temperatures.
    void movePoint(int index, int temperature, int boost);
    // False where the curve is full or the temperature is taken.
    bool addPoint(const FanCurve::Point& point);
    // False where the curve has only its least number of points.
    bool removePoint(int index);
    void paintGrid(QPainter& painter) const;
    void paintCurve(QPainter& painter) const;
    void paintCurrent(QPainter& painter) const;

    std::vector<FanCurve::Point> _points;
    int _selected = 0;
    bool _dragging = false;
    std::optional<int> _currentTemperature;
    std::optional<int> _currentBoost;
};
