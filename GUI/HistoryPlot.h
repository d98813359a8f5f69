#pragma once

#include "EventLabels.h"
#include "History.h"
#include "HistoryTimeAxis.h"

#include <QList>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <optional>

class QPainter;

// Up to the last hour of a History as a plot: both temperatures against the left axis (°C) and
// both fan speeds, in lighter shades of their units' colours, against the right one (RPM), with a
// gap wherever a reading is missing, the events as vertical marks labelled in a band above, and by
// the pointer the time and readings of the nearest sample. The time axis spans what has been
// recorded (HistoryTimeAxis). The program tells it of every new sample; that costs nothing while
// it cannot be seen, as it draws only when it can.
class HistoryPlot : public QWidget {
    Q_OBJECT

public:
    // The rows of the band of the events' labels.
    static constexpr int LABEL_ROWS = 2;

    explicit HistoryPlot(const History& history, QWidget* parent = nullptr);

    // What the pointer at `x` shows: the time and readings of the nearest sample, and the events
    // marked close by; empty where neither is near.
    QString readoutAt(int x) const;
    // What the pointer shows where it is now; empty when it is elsewhere.
    QString readout() const;
    QRectF plotArea() const;
    // Above the plot area, where the events' labels go.
    QRectF labelBand() const;
    // How long a time the time axis spans.
    std::chrono::milliseconds span() const { return frame().axis.span(); }
    // Where a time falls on the time axis.
    double xOf(std::chrono::milliseconds at) const;
    // The labels of the events shown, as they are drawn.
    QList<EventLabels::Label> eventLabels() const;

    QSize sizeHint() const override { return {720, 320}; }

public slots:
    // The history has a new sample or event: the plot is drawn again if it can be seen.
    void historyChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Where the time shown is drawn, worked out once for all the points of a drawing.
    struct Frame {
        QRectF area;
        HistoryTimeAxis axis;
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
    // The first event at or after `at`; eventCount() where there is none.
    int firstEventFrom(std::chrono::milliseconds at) const;
    EventLabels labelsOfEvents(const Frame& frame) const;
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
