#pragma once

#include "CeilingPlot.h"
#include "CurvePlot.h"
#include "FanSetup.h"
#include "QRadioButtonSet.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QString>

#include <optional>

// One fan's setup in Custom: whether its boost comes from the slider, from a curve or from a
// ceiling, which temperature the curve or the ceiling follows, the curve itself, with the fan's
// temperature and boost now as a marker, and the ceiling, with the temperature over the last
// minutes against it. Below, the picked point and where the fan is now, in numbers. Editing a
// point of a curve the fan does not follow makes the fan follow it, and a line says so, as it does
// when another way is chosen: OK puts it into force, Cancel changes nothing.
// "Reset" puts the standard curve back. Enter is OK and Esc is Cancel wherever the focus is but on
// another button.
class FanCurveEditor : public QDialog {
    Q_OBJECT

public:
    static inline const QString FOLLOWS_CURVE =
        "The fan now follows its curve: OK puts it into force, Cancel changes nothing.";
    static inline const QString FOLLOWS_SLIDER =
        "The fan now follows its slider: OK puts it into force, Cancel changes nothing.";
    static inline const QString FOLLOWS_CEILING =
        "The fan now holds its ceiling: OK puts it into force, Cancel changes nothing.";

    // `unit` names the fan: "GPU" or "CPU". `history`, where there is one, gives the last
    // minutes drawn against the ceiling.
    FanCurveEditor(const QString& unit, const FanSetup& setup, const History* history = nullptr,
                   QWidget* parent = nullptr);

    // The setup as edited; the slider's boost is the one it was opened with.
    FanSetup setup() const;
    void setCurrent(std::optional<int> temperature, std::optional<int> boost);

private:
    QDialogButtonBox* makeButtons();
    FanSetup::Control control() const;
    void showPicked();
    void showControl();
    QWidget* makeCeilingRow(const QString& unit);

    FanSetup _opened;
    QRadioButtonSet* _control;
    QCheckBox* _followsHotter;
    QLabel* _scale;
    CurvePlot* _plot;
    QWidget* _ceilingRow;
    QSpinBox* _ceiling;
    CeilingPlot* _ceilingPlot;
    QLabel* _picked;
    QLabel* _now;
    QLabel* _controlNote;
};
