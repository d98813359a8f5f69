#include "FanCurveEditor.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString MANUAL = "manual";
const QString CURVE = "curve";

} // namespace

FanCurveEditor::FanCurveEditor(const QString& unit, const FanSetup& setup, QWidget* parent)
    : QDialog(parent), _opened(setup) {
    setWindowTitle(unit + " fan curve");
    _control = new QRadioButtonSet(nullptr, "Boost from:", {{"Slider", MANUAL}, {"Curve", CURVE}});
    _control->setChecked(setup.control == FanSetup::Control::Curve ? CURVE : MANUAL);
    _followsHotter = new QCheckBox("Follow the hotter of GPU and CPU");
    _followsHotter->setChecked(setup.followsHotter);
    _followsHotter->setToolTip("Both fans cool shared heat pipes");

    _plot = new CurvePlot;
    _plot->setCurve(setup.curve);
    _plot->setToolTip("Drag a point, or pick one with Shift+Left/Right and move it with the arrow "
                      "keys (Ctrl for steps of 10).\nDouble-click or Insert adds a point; "
                      "double-click on a point or Delete removes it.");
    auto* scale = new QLabel(QString::fromUtf8("Boost (0–120) against temperature (°C)"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* reset = buttons->addButton("Reset", QDialogButtonBox::ResetRole);
    connect(reset, &QPushButton::clicked, this, [this] { _plot->setCurve(FanCurve::standard()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addWidget(_control);
    column->addWidget(_followsHotter);
    column->addWidget(scale);
    column->addWidget(_plot, 1);
    column->addWidget(buttons);
    _plot->setFocus();
}

FanSetup FanCurveEditor::setup() const {
    FanSetup edited = _opened;
    edited.control =
        _control->getChecked() == CURVE ? FanSetup::Control::Curve : FanSetup::Control::Manual;
    edited.followsHotter = _followsHotter->isChecked();
    edited.curve = _plot->curve();
    return edited;
}

void FanCurveEditor::setCurrent(std::optional<int> temperature, std::optional<int> boost) {
    _plot->setCurrent(temperature, boost);
}
