#pragma once

#include "History.h"

#include <QWidget>

#include <optional>

// A fan's temperature over the last minutes of the history against its ceiling, drawn as a
// line across: whether the ceiling held, and how close it came, at a glance. It draws the
// temperature the fan follows, its own unit's or the hotter of the two.
class CeilingPlot : public QWidget {
    Q_OBJECT

public:
    static constexpr int MINUTES = 10;
    static constexpr int LOWEST_C = 30;
    static constexpr int HIGHEST_C = 100;

    // `gpu`: the GPU's fan, else the CPU's; without a history it draws the ceiling alone.
    CeilingPlot(const History* history, bool gpu, QWidget* parent = nullptr);

    void setCeiling(int ceiling);
    void setFollowsHotter(bool hotter);
    // The temperature drawn at `sample`: none where it was not read.
    std::optional<int> followedAt(const History::Sample& sample) const;

    QSize sizeHint() const override { return {360, 140}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double yOf(double celsius) const;

    const History* _history;
    bool _gpu;
    int _ceiling = 0;
    bool _followsHotter = false;
};
