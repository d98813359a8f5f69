/*
 * Draws the fan curve and lets the user edit it in place. Mouse positions become curve values
 * through valueAt, and keys become steps from the selected point; both end in movePoint, addPoint
 * or removePoint, which change _points and report through editedByUser. _selected is shared by
 * mouse, keyboard and painting, so it must stay a valid index whenever _points changes. The points
 * are held in ascending temperature, on which the limits in movePoint and the place found in
 * addPoint rely. Painting reads this state and changes none of it.
 */
#include "CurvePlot.h"

#include "AppColors.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double POINT_RADIUS = 5;
// How close to a point a click must land to take it.
constexpr double GRAB_DISTANCE = 9;
constexpr int TEMPERATURE_STEP = 25;
constexpr int BOOST_STEP = 20;

} // namespace

CurvePlot::CurvePlot(QWidget* parent) : QWidget(parent), _points(FanCurve::standard().points()) {
    // Both a click and Tab must give focus, as the keyboard editing depends on it.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(sizeHint());
}

void CurvePlot::setCurve(const FanCurve& curve) {
    _points = curve.points();
    // A shorter curve may end before the old selection: index 7 of eight points becomes 2 when
    // three replace them. pointEdited is not emitted here, so listeners can tell a loaded curve
    // from a user's edit.
    _selected = std::min(_selected, static_cast<int>(_points.size()) - 1);
    update();
    emit curveChanged();
}

void CurvePlot::setCurrent(std::optional<int> temperature, std::optional<int> boost) {
    // Readings that have not changed cost no repaint.
    if (temperature == _currentTemperature && boost == _currentBoost)
        return;
    _currentTemperature = temperature;
    _currentBoost = boost;
    update();
}

// Leaves room for the boost labels on the left and the temperature labels below, and a margin
// above and to the right so that a point on the edge is drawn whole. It is worked out afresh on
// each call, and so follows the widget's size and font.
QRectF CurvePlot::plotArea() const {
    const int labelWidth = fontMetrics().horizontalAdvance("120") + 8;
    const int labelHeight = fontMetrics().height() + 4;
    return QRectF(labelWidth, POINT_RADIUS + 2, width() - labelWidth - POINT_RADIUS - 4,
                  height() - labelHeight - POINT_RADIUS - 2);
}

QPointF CurvePlot::pixelOf(const FanCurve::Point& point) const {
    const QRectF area = plotArea();
    // Widget coordinates grow downwards, so boost is measured up from the bottom edge: half of
    // MAX_BOOST lies halfway up.
    return {area.left() + area.width() * point.temperature / FanCurve::MAX_TEMPERATURE,
            area.bottom() - area.height() * point.boost / FanCurve::MAX_BOOST};
}

// The inverse of pixelOf, rounded to whole units. A pixel outside the plot area gives values
// outside the ranges, which movePoint brings back when a drag leaves the plot.
FanCurve::Point CurvePlot::valueAt(QPointF pixel) const {
    const QRectF area = plotArea();
    const double temperature = (pixel.x() - area.left()) / area.width() * FanCurve::MAX_TEMPERATURE;
    const double boost = (area.bottom() - pixel.y()) / area.height() * FanCurve::MAX_BOOST;
    return {static_cast<int>(std::lround(temperature)), static_cast<int>(std::lround(boost))};
}

std::optional<int> CurvePlot::pointNear(QPointF pixel) const {
    std::optional<int> nearest;
    // The limit shrinks with each nearer point found, so of two points 7 and 4 pixels away the
    // second is taken, and beyond GRAB_DISTANCE none is. At equal distances the later point wins.
    double nearestDistance = GRAB_DISTANCE;
    for (int index = 0; index < static_cast<int>(_points.size()); ++index) {
        const QPointF offset = pixelOf(_points[index]) - pixel;
        const double distance = std::hypot(offset.x(), offset.y());
        if (distance <= nearestDistance) {
            nearest = index;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// `index` must be valid, as it is not checked here. Choosing the selected point again emits
// nothing.
void CurvePlot::select(int index) {
    if (index == _selected)
        return;
    _selected = index;
    update();
    emit selectedChanged();
}

// Called once _points and _selected are final, because listeners may read curve() and selected()
// straight from these signals.
void CurvePlot::editedByUser() {
    update();
    emit curveChanged();
    emit pointEdited();
}

void CurvePlot::movePoint(int index, int temperature, int boost) {
    // Between neighbours at 40 and 60 a point can go from 41 to 59. Keeping strictly between them
    // means that a move never reorders the points, so _selected goes on naming the same one.
    const int lowest = index == 0 ? 0 : _points[index - 1].temperature + 1;
    const int highest = index + 1 == static_cast<int>(_points.size())
                            ? FanCurve::MAX_TEMPERATURE
                            : _points[index + 1].temperature - 1;
    const FanCurve::Point moved{std::clamp(temperature, lowest, highest),
                                std::clamp(boost, 0, FanCurve::MAX_BOOST)};
    // A point already held at its limit has not changed, so pushing it further emits no signals.
    if (moved == _points[index])
        return;
    _points[index] = moved;
    editedByUser();
}

bool CurvePlot::addPoint(const FanCurve::Point& point) {
    const bool taken = std::any_of(_points.begin(), _points.end(), [&point](const auto& other) {
        return other.temperature == point.temperature;
    });
    if (taken || static_cast<int>(_points.size()) >= FanCurve::MAX_POINTS)
        return false;
    const FanCurve::Point kept{std::clamp(point.temperature, 0, FanCurve::MAX_TEMPERATURE),
                               std::clamp(point.boost, 0, FanCurve::MAX_BOOST)};
    // The new point goes before the first hotter one: 70 added to 40, 60 and 80 lands at index 2.
    const auto place = std::find_if(_points.begin(), _points.end(), [&kept](const auto& other) {
        return other.temperature > kept.temperature;
    });
    // insert() may move the vector's storage, so the index is taken from the iterator it returns
    // and not from `place`.
    const auto inserted = _points.insert(place, kept);
    select(static_cast<int>(inserted - _points.begin()));
    editedByUser();
    return true;
}

bool CurvePlot::removePoint(int index) {
    if (static_cast<int>(_points.size()) <= FanCurve::MIN_POINTS)
        return false;
    _points.erase(_points.begin() + index);
    // The index now names the point after the removed one. Where the last point was removed there
    // is none, so the new last is taken: index 4 of five points becomes 3.
    select(std::min(index, static_cast<int>(_points.size()) - 1));
    editedByUser();
    return true;
}

void CurvePlot::mousePressEvent(QMouseEvent* event) {
    const std::optional<int> point = pointNear(event->position());
    // A press on empty ground or with another button is left to the base class and starts no drag.
    if (event->button() != Qt::LeftButton || !point)
        return QWidget::mousePressEvent(event);
    select(*point);
    _dragging = true;
}

void CurvePlot::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragging)
        return QWidget::mouseMoveEvent(event);
    // A drag moves _selected, which the press set. Pulled past a neighbour, the point stops one
    // degree short of it.
    const FanCurve::Point value = valueAt(event->position());
    movePoint(_selected, value.temperature, value.boost);
}

void CurvePlot::mouseReleaseEvent(QMouseEvent* event) {
    _dragging = false;
    QWidget::mouseReleaseEvent(event);
}

// Qt sends press, release, double-click and release, so the first press has already picked the
// point under the pointer. The left button is handled here in full because the base class would
// treat it as another press and start a drag.
void CurvePlot::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    _dragging = false;
    if (const std::optional<int> point = pointNear(event->position()))
        removePoint(*point);
    else
        addPoint(valueAt(event->position()));
}

void CurvePlot::keyPressEvent(QKeyEvent* event) {
    const FanCurve::Point point = _points[_selected];
    // Steps stop at the same limits as a drag: with the next point at 55, Ctrl+Right takes a point
    // from 50 to 54.
    const int step = event->modifiers().testFlag(Qt::ControlModifier) ? 10 : 1;
    const bool pick = event->modifiers().testFlag(Qt::ShiftModifier);
    const int last = static_cast<int>(_points.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Left:
        if (pick)
            select(std::max(_selected - 1, 0));
        else
            movePoint(_selected, point.temperature - step, point.boost);
        break;
    case Qt::Key_Right:
        if (pick)
            select(std::min(_selected + 1, last));
        else
            movePoint(_selected, point.temperature + step, point.boost);
        break;
    case Qt::Key_Up:
        movePoint(_selected, point.temperature, point.boost + step);
        break;
    case Qt::Key_Down:
        movePoint(_selected, point.temperature, point.boost - step);
        break;
    case Qt::Key_Insert: {
        const FanCurve::Point next = _points[std::min(_selected + 1, last)];
        // Between two points this is the midpoint in whole numbers. Points at 50 and 51 give 50,
        // which is taken, so addPoint refuses it.
        const FanCurve::Point between =
            _selected == last ? FanCurve::Point{point.temperature + 5, point.boost}
                              : FanCurve::Point{(point.temperature + next.temperature) / 2,
                                                (point.boost + next.boost) / 2};
        addPoint(between);
        break;
    }
    case Qt::Key_Delete:
        removePoint(_selected);
        break;
    default:
        // Keys not used here go on to the base class, so that a surrounding dialog can still react
        // to them.
        return QWidget::keyPressEvent(event);
    }
}

void CurvePlot::focusInEvent(QFocusEvent* event) {
    // Only Tab sets the selection to an end of the curve; focus gained by a click or from code
    // leaves it alone.
    if (event->reason() == Qt::TabFocusReason)
        select(0);
    else if (event->reason() == Qt::BacktabFocusReason)
        select(static_cast<int>(_points.size()) - 1);
    // The base class repaints the widget, which the selected point's ring needs as its colour
    // depends on focus.
    QWidget::focusInEvent(event);
}

bool CurvePlot::focusNextPrevChild(bool next) {
    const int picked = _selected + (next ? 1 : -1);
    // Shift+Tab on point 0 gives -1 and Tab on the last gives the size, and in both cases the base
    // class moves the focus to another widget. Returning true below tells Qt that the key was used
    // up here.
    if (!hasFocus() || picked < 0 || picked >= static_cast<int>(_points.size()))
        return QWidget::focusNextPrevChild(next);
    select(picked);
    return true;
}

void CurvePlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Later layers cover earlier ones, so the marker of the current reading stays visible over the
    // curve and the grid.
    paintGrid(painter);
    paintCurve(painter);
    paintCurrent(painter);
}

void CurvePlot::paintGrid(QPainter& painter) const {
    const QRectF area = plotArea();
    painter.setPen(QPen(Colors::GREY.color(), 1, Qt::DotLine));
    for (int temperature = 0; temperature <= FanCurve::MAX_TEMPERATURE;
         temperature += TEMPERATURE_STEP) {
        const double x = pixelOf({temperature, 0}).x();
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    for (int boost = 0; boost <= FanCurve::MAX_BOOST; boost += BOOST_STEP) {
        const double y = pixelOf({0, boost}).y();
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics = fontMetrics();
    for (int temperature = 0; temperature <= FanCurve::MAX_TEMPERATURE; temperature += 50) {
        const QString text = QString::fromUtf8("%1 °C").arg(temperature);
        // Each label is centred under its grid line, but shifted inwards where it would otherwise
        // run off the widget's edge.
        const double x =
            std::clamp(pixelOf({temperature, 0}).x() - metrics.horizontalAdvance(text) / 2.0, 0.0,
                       width() - metrics.horizontalAdvance(text) * 1.0);
        painter.drawText(QPointF(x, height() - metrics.descent() - 1), text);
    }
    // 0 goes without saying beside the temperatures' 0 °C.
    for (int boost = 60; boost <= FanCurve::MAX_BOOST; boost += 60) {
        const QString text = QString::number(boost);
        painter.drawText(QPointF(area.left() - metrics.horizontalAdvance(text) - 6,
                                 pixelOf({0, boost}).y() + metrics.ascent() / 2.0 - 1),
                         text);
    }
}

void CurvePlot::paintCurve(QPainter& painter) const {
    const QRectF area = plotArea();
    // The line starts at the left edge level with the first point and ends at the right edge level
    // with the last, showing the boost as constant beyond both.
    QPainterPath line(QPointF(area.left(), pixelOf(_points.front()).y()));
    for (const FanCurve::Point& point : _points)
        line.lineTo(pixelOf(point));
    line.lineTo(area.right(), pixelOf(_points.back()).y());
    painter.setPen(QPen(Colors::BLUE.color(), 2));
    painter.drawPath(line);
    for (int index = 0; index < static_cast<int>(_points.size()); ++index) {
        const bool chosen = index == _selected;
        painter.setPen(QPen(chosen && hasFocus() ? Colors::YELLOW.color() : Colors::WHITE.color(),
                            chosen ? 2 : 1));
        painter.setBrush(chosen ? Colors::BLUE.color() : Colors::DARK_GREY.color());
        painter.drawEllipse(pixelOf(_points[index]), POINT_RADIUS, POINT_RADIUS);
    }
}

void CurvePlot::paintCurrent(QPainter& painter) const {
    if (!_currentTemperature)
        return;
    // A reading beyond the scale is shown at its edge instead of outside the plot.
    const int temperature = std::clamp(*_currentTemperature, 0, FanCurve::MAX_TEMPERATURE);
    painter.setPen(QPen(Colors::RED.color(), 2));
    if (!_currentBoost) {
        // The fan's boost is not the curve's now: only where the temperature is.
        const QRectF area = plotArea();
        const double x = pixelOf({temperature, 0}).x();
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        return;
    }
    const QPointF now = pixelOf({temperature, std::clamp(*_currentBoost, 0, FanCurve::MAX_BOOST)});
    painter.drawLine(now + QPointF(-6, 0), now + QPointF(6, 0));
    painter.drawLine(now + QPointF(0, -6), now + QPointF(0, 6));
}
