#pragma once

#include "History.h"

#include <QPoint>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <optional>

class QPainter;

// The last hour of a History as a plot: both temperatures against the left axis (°C) and both fan
// speeds against the right one (RPM), with a gap wherever a reading is missing, the events as
// vertical marks, and by the pointer the time and readings of the nearest sample. The program
// tells it of every new sample; that costs nothing while it cannot be seen, as it draws only when
// it can.
class HistoryPlot : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds SPAN = std::chrono::hours(1);

    explicit HistoryPlot(const History& history, QWidget* parent = nullptr);

    // What the pointer at `x` shows: the time and readings of the nearest sample, and the events
    // marked close by; empty where neither is near.
    QString readoutAt(int x) const;
    // What the pointer shows where it is now; empty when it is elsewhere.
    QString readout() const;
    QRectF plotArea() const;
    // Where a time falls on the time axis, which ends with the newest sample or event.
    double xOf(std::chrono::milliseconds at) const;

    QSize sizeHint() const override { return {720, 320}; }

public slots:
    // The history has a new sample or event: the plot is drawn again if it can be seen.
    void historyChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Where the hour is drawn, worked out once for all the points of a drawing.
    struct Frame {
        QRectF area;
        std::chrono::milliseconds start;
        std::chrono::milliseconds end() const { return start + SPAN; }
        double xOf(std::chrono::milliseconds at) const;
        std::chrono::milliseconds timeAt(double x) const;
        // Of a value on an axis whose highest value is `top`.
        double yOf(std::int64_t value, double top) const;
    };
    // The highest value each axis shows.
    struct Scales {
        double temperature;
        double rpm;
    };

    Frame frame() const;
    // The first sample at or after `at`; size() where there is none.
    int firstSampleFrom(std::chrono::milliseconds at) const;
    std::optional<int> sampleNear(const Frame& frame, int x) const;
    Scales scalesOfShownSamples(const Frame& frame) const;

    void paintGrid(QPainter& painter, const Frame& frame, const Scales& scales) const;
    void paintTimeAxis(QPainter& painter, const Frame& frame) const;
    void paintEvents(QPainter& painter, const Frame& frame) const;
    // One reading of every sample against an axis whose highest value is `top`, with the
    // painter's pen.
    void paintSeries(QPainter& painter, const Frame& frame, Reading History::Readings::*reading,
                     double top) const;
    void paintLegend(QPainter& painter, const Frame& frame) const;
    void paintReadout(QPainter& painter, const Frame& frame) const;

    const History& _history;
    std::optional<QPoint> _pointer;
};
