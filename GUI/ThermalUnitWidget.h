#pragma once

#include "FanSetup.h"
#include "QGauge.h"

#include <QLabel>
#include <QSlider>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

// The panel of one cooling unit: its title, its temperature as a coloured gauge, its fan speed
// as a gauge, a slider for the fan boost, and a button that asks for the fan's curve. The owner
// pushes readings in and is told once, half a second after the last move, that the slider has
// changed. The slider's boost shows as a number beside "Fan Speed", following the slider as it
// moves, and in the slider's tool tip, however it was set; for a fan that holds a ceiling the tool
// tip gives the ceiling too, the boost being the one chosen to hold it.
class ThermalUnitWidget : public QWidget {
    Q_OBJECT

public:
    using Range = std::pair<int, int>;

    ThermalUnitWidget(QWidget* parent, const QString& title, Range tempMinMax,
                      std::optional<Range> tempColorLimits, Range fanMinMax,
                      Range sliderMaxAndTick);

    void setTemp(qint64 temp);
    void setFanRPM(qint64 rpm);
    void speedSliderChanged(std::function<void()> callback);
    void setSpeedDisabled(bool disabled);
    int getSpeedSlider() const;
    // Without a value, the midpoint of the slider's range.
    void setSpeedSlider(std::optional<int> value = std::nullopt);
    // Shows in place that the hardware refused the boost, and why; an empty reason clears it.
    void setSpeedRefusal(const QString& reason);
    // Whether the fan's curve can be opened for editing.
    void setCurveEditable(bool editable);
    // The fan's setup in Custom, as kept: what its editor opens with.
    void showSetup(const FanSetup& setup);
    const FanSetup& setup() const { return _setup; }

    static constexpr int DEBOUNCE_MS = 500;

signals:
    // Relays the slider's changes, so that blocking the panel's signals silences them too.
    void speedSliderValueChanged(int value);
    // The "Curve…" button was pressed.
    void curveEditRequested();

private slots:
    void _onSpeedSliderChange();

private:
    void showBoost(int boost);
    std::pair<QGauge*, QLabel*> _makeGaugeWithLabel(Range minMax, const QString& units,
                                                    std::optional<Range> colorLimits = {});

    QLabel* _title;
    QGauge* _tempBar;
    QGauge* _fanBar;
    QSlider* _speedSlider;
    QLabel* _speedLabel;
    QLabel* _boostValue;
    QToolButton* _curveButton;
    QTimer* _speedSliderDebounce;
    std::function<void()> _speedSliderCallback;
    FanSetup _setup;
};
