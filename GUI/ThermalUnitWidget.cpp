/*
 * Builds and runs one panel that shows a temperature and a fan speed and lets the user set a
 * boost. Readings go straight to the gauges, while a slider move takes two paths: one at once to
 * the number and tool tips, the other through the panel's own signal to a single-shot timer that
 * ends in the owner's callback. Blocking the panel's signals cuts only the second path, so an
 * owner can set the slider without hearing its own change back. Labels are fixed in size when
 * built, so the stream of new values does not disturb the layout.
 */
#include "ThermalUnitWidget.h"

#include "AppColors.h"

#include <QGridLayout>

#include <algorithm>

namespace {

// Gives a value's label the size of the widest text it can show, so that a new value only
// repaints it: a label whose size follows its text makes the whole window lay itself out again.
void fixToWidestText(QLabel* label, int highest, const QString& units) {
    // Digits can differ in width in a proportional font, so the widest is looked up. For a highest
    // value of 100, three of that digit plus the units are measured. A value with more digits than
    // `highest`, or with a minus sign, may not fit.
    const QFontMetrics metrics = label->fontMetrics();
    QChar widestDigit = '0';
    for (const QChar digit : QStringLiteral("0123456789")) {
        if (metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widestDigit))
            widestDigit = digit;
    }
    const QString shown = label->text();
    label->setText(QString(QString::number(highest).size(), widestDigit) + units);
    // Sets minimum and maximum size alike, so putting the old text back below cannot shrink the
    // label again.
    label->setFixedSize(label->sizeHint());
    label->setText(shown);
}

} // namespace

ThermalUnitWidget::ThermalUnitWidget(QWidget* parent, const QString& title, Range tempMinMax,
                                     std::optional<Range> tempColorLimits, Range fanMinMax,
                                     Range sliderMaxAndTick)
    : QWidget(parent), _title(new QLabel(title)) {
    // Paints its own background, so that what changes in it stops there rather than at the window.
    setAutoFillBackground(true);
    QLabel* tempLabel;
    std::tie(_tempBar, tempLabel) =
        _makeGaugeWithLabel(tempMinMax, QString::fromUtf8(" °C"), tempColorLimits);
    QLabel* fanLabel;
    std::tie(_fanBar, fanLabel) = _makeGaugeWithLabel(fanMinMax, " RPM");

    _speedSlider = new QSlider(Qt::Horizontal, this);
    _speedSlider->setMaximum(sliderMaxAndTick.first);
    _speedSlider->setTickInterval(sliderMaxAndTick.second);
    _speedSlider->setTickPosition(QSlider::TicksBelow);
    _speedLabel = new QLabel("Fan Speed");
    _curveButton = new QToolButton(this);
    _curveButton->setObjectName("curveButton");
    _curveButton->setText(QString::fromUtf8("Curve…"));
    _curveButton->setToolTip("The fan's boost from a curve of the temperature, in Custom");
    // Stays greyed out until the owner calls setCurveEditable(true).
    _curveButton->setEnabled(false);
    connect(_curveButton, &QToolButton::clicked, this, &ThermalUnitWidget::curveEditRequested);

    _speedSliderDebounce = new QTimer(this);
    _speedSliderDebounce->setInterval(DEBOUNCE_MS);
    _speedSliderDebounce->setSingleShot(true);
    connect(_speedSliderDebounce, &QTimer::timeout, this, &ThermalUnitWidget::_onSpeedSliderChange);
    connect(_speedSlider, &QSlider::valueChanged, this,
            &ThermalUnitWidget::speedSliderValueChanged);
    // Each change restarts the running timer, so a drag ends in one timeout. The overload without
    // arguments is picked on purpose: start(int) would take the slider's value as the interval in
    // milliseconds.
    connect(this, &ThermalUnitWidget::speedSliderValueChanged, _speedSliderDebounce,
            qOverload<>(&QTimer::start));
    // From the slider itself, which the owner does not silence when it sets the boost; while the
    // slider is dragged its value follows the pointer.
    _boostValue = new QLabel;
    _boostValue->setObjectName("boostValue");
    fixToWidestText(_boostValue, _speedSlider->maximum(), QString());
    _boostValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(_speedSlider, &QSlider::valueChanged, this, &ThermalUnitWidget::showBoost);
    // The connection above reports only changes, so the starting value has to be shown by hand.
    showBoost(_speedSlider->value());

    auto* grid = new QGridLayout;
    grid->addWidget(_title, 0, 0, Qt::AlignCenter);
    // Over the boost's column too, at the right, where it was before that column came.
    grid->addWidget(_curveButton, 0, 1, 1, 2, Qt::AlignRight);
    grid->addWidget(_tempBar, 1, 0, Qt::AlignTop);
    grid->addWidget(tempLabel, 1, 1, Qt::AlignLeft);
    grid->addWidget(_fanBar, 2, 0, Qt::AlignTop);
    grid->addWidget(fanLabel, 2, 1, Qt::AlignLeft);
    grid->addWidget(_speedSlider, 3, 0, Qt::AlignTop);
    grid->addWidget(_speedLabel, 3, 1, Qt::AlignLeft);
    grid->addWidget(_boostValue, 3, 2, Qt::AlignRight);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 0);
    // Also makes the panel the parent of the labels and gauges that were created without one,
    // which then go with it.
    setLayout(grid);
}

std::pair<QGauge*, QLabel*>
ThermalUnitWidget::_makeGaugeWithLabel(Range minMax, const QString& units,
                                       std::optional<Range> colorLimits) {
    auto* gauge = new QGauge;
    gauge->setTextVisible(false);
    gauge->setRange(minMax.first, minMax.second);
    // Without limits, as for the fan's speed, the gauge keeps its own default colours.
    if (colorLimits) {
        gauge->setColorScheme({{colorLimits->first, Colors::GREEN.value()},
                               {colorLimits->second, Colors::YELLOW.value()},
                               {minMax.second, Colors::RED.value()}});
    }
    gauge->setFormat("%v" + units);
    QLabel* label = gauge->createLabel();
    fixToWidestText(label, minMax.second, units);
    return {gauge, label};
}

void ThermalUnitWidget::setTemp(qint64 temp) {
    _tempBar->setValue(temp);
}

void ThermalUnitWidget::setFanRPM(qint64 rpm) {
    _fanBar->setValue(rpm);
}

// Holds one callback: a later call replaces the earlier one, and an empty function turns the
// notice off.
void ThermalUnitWidget::speedSliderChanged(std::function<void()> callback) {
    _speedSliderCallback = std::move(callback);
}

void ThermalUnitWidget::setSpeedDisabled(bool disabled) {
    _speedSlider->setDisabled(disabled);
}

int ThermalUnitWidget::getSpeedSlider() const {
    return _speedSlider->value();
}

// Out-of-range values are clamped, and the midpoint rounds down: a range of 0 to 255 gives 127. A
// value that differs from the present one starts the debounce as a user's move does, unless the
// panel's signals are blocked; an equal one starts nothing.
void ThermalUnitWidget::setSpeedSlider(std::optional<int> value) {
    const int midpoint = (_speedSlider->minimum() + _speedSlider->maximum()) / 2;
    _speedSlider->setValue(
        std::clamp(value.value_or(midpoint), _speedSlider->minimum(), _speedSlider->maximum()));
}

void ThermalUnitWidget::setSpeedRefusal(const QString& reason) {
    // The tool tip doubles as the record of the reason on show, so repeating the same reason does
    // not set the style sheet again.
    if (_speedLabel->toolTip() == reason)
        return;
    _speedLabel->setStyleSheet(reason.isEmpty() ? QString()
                                                : "color: " + Colors::RED.value() + ";");
    _speedLabel->setToolTip(reason);
}

void ThermalUnitWidget::setCurveEditable(bool editable) {
    _curveButton->setEnabled(editable);
}

void ThermalUnitWidget::showSetup(const FanSetup& setup) {
    _setup = setup;
    // The slider has not moved, but its tool tip depends on the setup and would otherwise still
    // describe the old one.
    showBoost(_speedSlider->value());
}

void ThermalUnitWidget::showBoost(int boost) {
    _boostValue->setText(QString::number(boost));
    // With boost 97, a maximum of 255 and a ceiling of 80 this reads "Boost 97 of 255, the least
    // that holds 80 °C".
    QString ofAll = QString("Boost %1 of %2").arg(boost).arg(_speedSlider->maximum());
    if (_setup.control == FanSetup::Control::Ceiling)
        ofAll += QString::fromUtf8(", the least that holds %1 °C").arg(_setup.ceiling);
    _boostValue->setToolTip(ofAll);
    _speedSlider->setToolTip(ofAll);
}

void ThermalUnitWidget::_onSpeedSliderChange() {
    // Calling an empty std::function throws, and the slider may move before a callback is set.
    if (_speedSliderCallback)
        _speedSliderCallback();
}
