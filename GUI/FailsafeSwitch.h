#pragma once

#include <QCheckBox>

// The window's fail-safe check box, on at the start. Turning it off asks first, once a run:
// nothing then switches the fans to G mode at a limit or on a reading that cannot be taken.
class FailsafeSwitch : public QCheckBox {
    Q_OBJECT

public:
    FailsafeSwitch(int gpuLimit, int cpuLimit);

    // For a user who may not change the cooling: off, and not to be turned on.
    void cannotAct();

signals:
    // The owner turned it on, or off and confirmed it.
    void changed(bool on);

private:
    void onToggled(bool on);

    const int _gpuLimit;
    const int _cpuLimit;
    bool _offConfirmed = false;
};
