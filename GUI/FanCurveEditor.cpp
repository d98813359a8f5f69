/*
 * Builds the dialog's widgets from a fan setup and hands back an edited copy of it. The
 * constructor fills the radio buttons, the check box and the plot first, then connects the
 * signals, and last writes the labels once by hand. From then on the plot's signals lead to
 * showPicked() and the radio buttons' callback to showControl(). The setup it was opened with
 * stays unchanged in _opened, as the base of the result and the measure of whether the control was
 * switched.
 */
#include "FanCurveEditor.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Values behind the two radio buttons: what getChecked() is compared with, not the texts shown.
const QString MANUAL = "manual";
const QString CURVE = "curve";

QLabel* namedLabel(const QString& name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    return label;
}

} // namespace

FanCurveEditor::FanCurveEditor(const QString& unit, const FanSetup& setup, QWidget* parent)
    : QDialog(parent), _opened(setup) {
    setWindowTitle(unit + " fan curve");
    _control = new QRadioButtonSet(nullptr, "Boost from:", {{"Slider", MANUAL}, {"Curve", CURVE}});
    // Set before the callback is attached: showControl() writes to _controlNote, which is only
    // created further down.
    _control->setChecked(setup.control == FanSetup::Control::Curve ? CURVE : MANUAL);
    _control->setOnChange([this](const QString&) { showControl(); });
    _followsHotter = new QCheckBox("Follow the hotter of GPU and CPU");
    _followsHotter->setChecked(setup.followsHotter);
    _followsHotter->setToolTip("Both fans cool shared heat pipes");

    _plot = new CurvePlot;
    _plot->setCurve(setup.curve);
    _plot->setAccessibleName(unit + " fan curve");
    _plot->setToolTip("Drag a point, or pick one with Tab or Shift+Left/Right and move it with the "
                      "arrow keys (Ctrl for steps of 10).\nDouble-click or Insert adds a point; "
                      "double-click on a point or Delete removes it.");
    auto* scale = new QLabel(QString::fromUtf8("Boost (0–120) against temperature (°C)"));
    _picked = namedLabel("pickedPoint");
    _now = namedLabel("now");
    _controlNote = namedLabel("controlNote");
    _controlNote->setWordWrap(true);
    // Room for the note kept while there is none, so that the dialog does not jump when it comes.
    _controlNote->setMinimumHeight(2 * _controlNote->fontMetrics().lineSpacing());
    // Connected only once _picked exists, as showPicked() writes to it.
    connect(_plot, &CurvePlot::curveChanged, this, &FanCurveEditor::showPicked);
    connect(_plot, &CurvePlot::selectedChanged, this, &FanCurveEditor::showPicked);
    // A curve is edited to be followed.
    connect(_plot, &CurvePlot::pointEdited, this, [this] { _control->setChecked(CURVE); });

    auto* column = new QVBoxLayout(this);
    column->addWidget(_control);
    column->addWidget(_followsHotter);
    column->addWidget(scale);
    column->addWidget(_plot, 1);
    column->addWidget(_picked);
    column->addWidget(_now);
    column->addWidget(_controlNote);
    column->addWidget(makeButtons());
    _plot->setFocus();
    // The labels have no text until these three calls, which also put the plot's marker at "not
    // known" until readings arrive.
    showPicked();
    showControl();
    setCurrent(std::nullopt, std::nullopt);
}

QDialogButtonBox* FanCurveEditor::makeButtons() {
    // Reset made first: the box passes the focus Tab brings to it on to its leftmost button, which
    // is Reset on every platform, and Tab goes on from there in the order the buttons were made.
    auto* buttons = new QDialogButtonBox;
    QPushButton* reset = buttons->addButton("Reset", QDialogButtonBox::ResetRole);
    buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Reset only gives the plot another curve. Its role neither accepts nor rejects, so the dialog
    // stays open and Cancel still drops the change.
    connect(reset, &QPushButton::clicked, this, [this] { _plot->setCurve(FanCurve::standard()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

FanSetup::Control FanCurveEditor::control() const {
    return _control->getChecked() == CURVE ? FanSetup::Control::Curve : FanSetup::Control::Manual;
}

FanSetup FanCurveEditor::setup() const {
    // Starts from the opened setup, so that whatever has no widget here is carried over unchanged.
    FanSetup edited = _opened;
    edited.control = control();
    edited.followsHotter = _followsHotter->isChecked();
    edited.curve = _plot->curve();
    return edited;
}

// Without a temperature the line leaves out the boost too, even a known one, while the plot is
// given both as they came.
void FanCurveEditor::setCurrent(std::optional<int> temperature, std::optional<int> boost) {
    _plot->setCurrent(temperature, boost);
    if (!temperature)
        _now->setText("Now: not known");
    else
        _now->setText(QString::fromUtf8("Now: %1 °C, boost %2")
                          .arg(*temperature)
                          .arg(boost ? QString::number(*boost) : QString("not known")));
}

void FanCurveEditor::showPicked() {
    const FanCurve curve = _plot->curve();
    // selected() counts from 0 and must be the index of a point; the label counts from 1, so index
    // 0 of five points reads "Point 1 of 5".
    const FanCurve::Point& picked = curve.points().at(_plot->selected());
    _picked->setText(QString::fromUtf8("Point %1 of %2: %3 °C → boost %4")
                         .arg(_plot->selected() + 1)
                         .arg(curve.points().size())
                         .arg(picked.temperature)
                         .arg(picked.boost));
}

// Compared with the opened setup, not with the previous choice: switching to the curve and back to
// the slider clears the note again.
void FanCurveEditor::showControl() {
    if (control() == _opened.control)
        _controlNote->clear();
    else
        _controlNote->setText(control() == FanSetup::Control::Curve ? FOLLOWS_CURVE
                                                                    : FOLLOWS_SLIDER);
}
