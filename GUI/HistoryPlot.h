#pragma once

#include "EventLabels.h"
#include "History.h"
#include "HistoryFrame.h"
#include "HistoryScales.h"
#include "HistorySeriesLayer.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QRegion>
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
// recorded (HistoryFrame). The program tells it of every new sample; that costs nothing while
// it cannot be seen, as it draws only when it can. What it draws it keeps, in layers: the grid,
// the legend and the axes' values; the time axis and the events; the lines of the readings, into
// which a new sample's piece is drawn, and which is moved as the hour slides. A layer is drawn
// anew only when what it shows changes: the size, a scale, a step of the time axis, an event.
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
    std::chrono::milliseconds span() const { return frame().axis().span(); }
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
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Which events are shown.
    struct ShownEvents {
        int count = 0;
        std::chrono::milliseconds first{0};
        std::chrono::milliseconds last{0};
        bool operator==(const ShownEvents&) const = default;
    };
    // What the kept layers show.
    struct Drawn {
        HistoryFrame frame;
        HistoryScales scales;
        ShownEvents events;
        // Of the samples shown, when the oldest and the newest were taken; none without samples.
        std::optional<std::chrono::milliseconds> oldestAt;
        std::optional<std::chrono::milliseconds> newestAt;
    };

    // Of the plot area and the band of labels within the widget, from the font.
    struct Margins {
        double left;
        double right;
        double top;
        double band;
        double bottom;
    };

    const Margins& margins() const;
    HistoryFrame frame() const;
    // The first event at or after `at`; eventCount() where there is none.
    int firstEventFrom(std::chrono::milliseconds at) const;
    EventLabels labelsOfEvents(const HistoryFrame& frame) const;
    std::optional<int> sampleNear(const HistoryFrame& frame, int x) const;
    ShownEvents shownEvents(const HistoryFrame& frame) const;

    // Brings the layers up to the history: what changed on the plot.
    QRegion bringLayersUpToDate();
    void drawAllLayers(const HistoryFrame& frame);
    void drawFixedLayer(const HistoryScales& scales);
    void drawMovingLayer(const HistoryFrame& frame);
    Drawn drawnState(const HistoryFrame& frame, const HistoryScales& scales) const;

    void paintGrid(QPainter& painter, const HistoryFrame& frame, const HistoryScales& scales) const;
    void paintTimeAxis(QPainter& painter, const HistoryFrame& frame) const;
    void paintEvents(QPainter& painter, const HistoryFrame& frame) const;
    void paintReadout(QPainter& painter, const HistoryFrame& frame) const;

    const History& _history;
    std::optional<QPoint> _pointer;
    // The grid, the legend and the axes' values, on the window's background.
    QImage _fixed;
    // The time axis and the events.
    QImage _moving;
    HistorySeriesLayer _series;
    std::optional<Drawn> _drawn;
    // Worked out once a font, as a sample's drawing asks for them several times.
    mutable std::optional<Margins> _margins;
};
