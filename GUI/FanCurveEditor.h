#pragma once

#include "CurvePlot.h"
#include "FanSetup.h"
#include "QRadioButtonSet.h"

#include <QCheckBox>
#include <QDialog>
#include <QString>

#include <optional>

// One fan's setup in Custom: whether its boost comes from the slider or from a curve, which
// temperature the curve follows, and the curve itself, with the fan's temperature and boost now
// as a marker. "Reset" puts the standard curve back.
class FanCurveEditor : public QDialog {
    Q_OBJECT

public:
    // `unit` names the fan: "GPU" or "CPU".
    FanCurveEditor(const QString& unit, const FanSetup& setup, QWidget* parent = nullptr);

    // The setup as edited; the slider's boost is the one it was opened with.
    FanSetup setup() const;
    void setCurrent(std::optional<int> temperature, std::optional<int> boost);

private:
    FanSetup _opened;
    QRadioButtonSet* _control;
    QCheckBox* _followsHotter;
    CurvePlot* _plot;
};
