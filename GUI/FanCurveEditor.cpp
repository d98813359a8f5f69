/*
 * Edits a fan setup in widgets laid over a copy of the one the dialog was opened with. The widgets
 * hold the edits: their signals refresh the labels and choose which plot is shown, and setup()
 * reads them back over the copy. Nothing here puts the result into force, so whoever opens the
 * dialog takes setup() once it is accepted. The constructor fills the widgets before it connects
 * them, then calls the show functions once by hand to bring the labels in line.
 */
#include "FanCurveEditor.h"

#include "FanSettings.h"

#include "AWCCThermal.h"
#include "CeilingControl.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The object name lets findChild() and style sheet rules reach the label.
QLabel* namedLabel(const QString& name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    return label;
}

} // namespace

FanCurveEditor::FanCurveEditor(const QString& unit, const FanSetup& setup, const History* history,
                               QWidget* parent)
    : QDialog(parent), _opened(setup) {
    setWindowTitle(unit + " fan curve");
    _control =
        new QRadioButtonSet(nullptr, "Boost from:",
                            {{"Slider", FanSettings::controlName(FanSetup::Control::Manual)},
                             {"Curve", FanSettings::controlName(FanSetup::Control::Curve)},
                             {"Ceiling", FanSettings::controlName(FanSetup::Control::Ceiling)}});
    _control->setChecked(FanSettings::controlName(setup.control));
    // Set after the initial choice, as showControl() uses the plots and labels, which are made
    // further down.
    _control->setOnChange([this](const QString&) { showControl(); });
    _followsHotter = new QCheckBox("Follow the hotter of GPU and CPU");
    _followsHotter->setChecked(setup.followsHotter);
    _followsHotter->setToolTip("Both fans cool shared heat pipes");
    // Any unit other than "GPU" is taken for the CPU, here and in makeCeilingRow().
    _ceilingPlot = new CeilingPlot(history, unit == "GPU");
    // Handed over directly: the connection below carries later toggles, not the state the box
    // already has.
    _ceilingPlot->setFollowsHotter(setup.followsHotter);
    connect(_followsHotter, &QCheckBox::toggled, _ceilingPlot, &CeilingPlot::setFollowsHotter);
    // Needs _ceilingPlot, to which it gives the ceiling.
    _ceilingRow = makeCeilingRow(unit);

    _plot = new CurvePlot;
    _plot->setCurve(setup.curve);
    _plot->setAccessibleName(unit + " fan curve");
    _plot->setToolTip("Drag a point, or pick one with Tab or Shift+Left/Right and move it with the "
                      "arrow keys (Ctrl for steps of 10).\nDouble-click or Insert adds a point; "
                      "double-click on a point or Delete removes it.");
    _scale = new QLabel;
    _picked = namedLabel("pickedPoint");
    _now = namedLabel("now");
    _controlNote = namedLabel("controlNote");
    _controlNote->setWordWrap(true);
    // Room for the note kept while there is none, so that the dialog does not jump when it comes.
    _controlNote->setMinimumHeight(2 * _controlNote->fontMetrics().lineSpacing());
    // Connected after setCurve() above, since showPicked() writes to _picked, which did not exist
    // then.
    connect(_plot, &CurvePlot::curveChanged, this, &FanCurveEditor::showPicked);
    connect(_plot, &CurvePlot::selectedChanged, this, &FanCurveEditor::showPicked);
    // A curve is edited to be followed.
    connect(_plot, &CurvePlot::pointEdited, this,
            [this] { _control->setChecked(FanSettings::controlName(FanSetup::Control::Curve)); });

    auto* column = new QVBoxLayout(this);
    column->addWidget(_control);
    column->addWidget(_followsHotter);
    column->addWidget(_scale);
    // Both plots have the stretch, but showControl() shows one at a time and a hidden widget takes
    // no room, so the visible one gets the spare height.
    column->addWidget(_plot, 1);
    column->addWidget(_ceilingRow);
    column->addWidget(_ceilingPlot, 1);
    column->addWidget(_picked);
    column->addWidget(_now);
    column->addWidget(_controlNote);
    column->addWidget(makeButtons());
    _plot->setFocus();
    showPicked();
    showControl();
    // Until the first reading is passed in, the line says that the temperature is not known.
    setCurrent(std::nullopt, std::nullopt);
}

QDialogButtonBox* FanCurveEditor::makeButtons() {
    // Reset made first: the box passes the focus Tab brings to it on to its leftmost button, which
    // is Reset on every platform, and Tab goes on from there in the order the buttons were made.
    auto* buttons = new QDialogButtonBox;
    QPushButton* reset = buttons->addButton("Reset", QDialogButtonBox::ResetRole);
    buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    // A button of the reset role neither accepts nor rejects, so it needs its own connection. It
    // changes the plot's curve and leaves the dialog open, so Cancel still drops the change.
    connect(reset, &QPushButton::clicked, this, [this] { _plot->setCurve(FanCurve::standard()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

QWidget* FanCurveEditor::makeCeilingRow(const QString& unit) {
    const int fanIdx = unit == "GPU" ? AWCCThermal::GPUFanIdx : AWCCThermal::CPUFanIdx;
    _ceiling = new QSpinBox;
    // The range goes before the value: a new spin box allows 0 to 99 and would cut a higher
    // ceiling down to that.
    _ceiling->setRange(CeilingControl::LOWEST_CEILING, CeilingControl::highestCeiling(fanIdx));
    _ceiling->setSuffix(QString::fromUtf8(" °C"));
    _ceiling->setValue(_opened.ceiling);
    _ceiling->setAccessibleName(unit + " ceiling");
    // The highest ceiling is one degree under the temperature told here: were it 90, the tip would
    // name 91 °C.
    _ceiling->setToolTip(QString::fromUtf8("The least boost that holds the temperature at or under "
                                           "this; the fail-safe acts at %1 °C")
                             .arg(CeilingControl::highestCeiling(fanIdx) + 1));
    _ceilingPlot->setCeiling(_opened.ceiling);
    connect(_ceiling, &QSpinBox::valueChanged, _ceilingPlot, &CeilingPlot::setCeiling);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel("Ceiling:");
    label->setBuddy(_ceiling);
    layout->addWidget(label);
    layout->addWidget(_ceiling);
    layout->addStretch();
    return row;
}

// With no button checked the fan counts as following its slider.
FanSetup::Control FanCurveEditor::control() const {
    return FanSettings::controlNamed(
        _control->getChecked().value_or(FanSettings::controlName(FanSetup::Control::Manual)));
}

// Starts from the setup as opened, so that what has no widget here comes back unchanged. It reads
// the widgets whatever way the dialog was closed, so the dialog's result has to be looked at
// before this is used.
FanSetup FanCurveEditor::setup() const {
    FanSetup edited = _opened;
    edited.control = control();
    edited.followsHotter = _followsHotter->isChecked();
    edited.curve = _plot->curve();
    edited.ceiling = _ceiling->value();
    return edited;
}

// Without a temperature the whole line reads "not known", even if a boost is given; without a
// boost just that part does, as in "Now: 63 °C, boost not known".
void FanCurveEditor::setCurrent(std::optional<int> temperature, std::optional<int> boost) {
    _plot->setCurrent(temperature, boost);
    // Told when the temperature moves: the last minutes have a new end.
    _ceilingPlot->update();
    if (!temperature)
        _now->setText("Now: not known");
    else
        _now->setText(QString::fromUtf8("Now: %1 °C, boost %2")
                          .arg(*temperature)
                          .arg(boost ? QString::number(*boost) : QString("not known")));
}

// The plot counts points from 0 and the label from 1: index 0 of five points reads "Point 1 of 5".
void FanCurveEditor::showPicked() {
    const FanCurve curve = _plot->curve();
    const FanCurve::Point& picked = curve.points().at(_plot->selected());
    _picked->setText(QString::fromUtf8("Point %1 of %2: %3 °C → boost %4")
                         .arg(_plot->selected() + 1)
                         .arg(curve.points().size())
                         .arg(picked.temperature)
                         .arg(picked.boost));
}

// Brings everything that depends on the chosen way in line with the buttons; it can be called at
// any time once all the widgets are made.
void FanCurveEditor::showControl() {
    const FanSetup::Control now = control();
    // The ceiling and its last minutes take the curve's place while the fan holds its ceiling.
    const bool ceiling = now == FanSetup::Control::Ceiling;
    _plot->setVisible(!ceiling);
    _picked->setVisible(!ceiling);
    _scale->setText(ceiling ? QString::fromUtf8("Temperature (°C) over the last %1 minutes")
                                  .arg(CeilingPlot::MINUTES)
                            : QString::fromUtf8("Boost (0–120) against temperature (°C)"));
    _ceilingRow->setVisible(ceiling);
    _ceilingPlot->setVisible(ceiling);
    // Compared with the way at opening, not the last one chosen: a dialog opened on the slider
    // shows the note after a point is edited, and clears it when "Slider" is chosen again.
    if (now == _opened.control)
        _controlNote->clear();
    else
        _controlNote->setText(now == FanSetup::Control::Curve     ? FOLLOWS_CURVE
                              : now == FanSetup::Control::Ceiling ? FOLLOWS_CEILING
                                                                  : FOLLOWS_SLIDER);
}
