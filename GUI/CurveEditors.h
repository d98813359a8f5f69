#pragma once

#include "CustomBoosts.h"
#include "FanCurveEditor.h"
#include "FanSetup.h"
#include "History.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>

// The editors of the fans' setups, one open at a time for each fan, each told where its fan is
// now on its curve: on opening, where the fan was last told to be, since that is told only when
// it moves.
class CurveEditors : public QObject {
    Q_OBJECT

public:
    // The editors are boxes of `window`'s, with the history they show the last minutes of.
    CurveEditors(const History& history, QWidget& window);

    // Opens the fan's editor on `setup`, or brings the one open to the front.
    void open(int fanIdx, const FanSetup& setup);
    // The temperature the fan's curve follows and the boost the fan has, where known.
    void showNow(int fanIdx, std::optional<int> temperature, std::optional<int> boost);

signals:
    // The owner accepted an edited setup of the fan.
    void setupChosen(int fanIdx, const FanSetup& setup);

private:
    const History& _history;
    QWidget& _window;
    std::array<QPointer<FanCurveEditor>, CustomBoosts::FANS> _editors;
    std::array<std::pair<std::optional<int>, std::optional<int>>, CustomBoosts::FANS> _now;
};
