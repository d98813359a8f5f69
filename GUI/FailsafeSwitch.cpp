/*
 * Keeps the tick, the confirming question and the changed() signal in step. A toggle passes
 * through onToggled(), which either puts the tick back or passes the new state on, while ticks the
 * class sets itself are made with signals blocked.
 */
#include "FailsafeSwitch.h"

#include "Dialogs.h"

#include <QSignalBlocker>

FailsafeSwitch::FailsafeSwitch(int gpuLimit, int cpuLimit)
    : QCheckBox("Fail-safe"), _gpuLimit(gpuLimit), _cpuLimit(cpuLimit) {
    setToolTip(QString::fromUtf8("Switch to G-mode (fans on max) when GPU temp "
                                 "reaches %1°C or CPU reaches %2°C")
                   .arg(gpuLimit)
                   .arg(cpuLimit));
    setChecked(true);
    // Connected after the first tick, which is therefore not announced as a change.
    connect(this, &QCheckBox::toggled, this, &FailsafeSwitch::onToggled);
}

void FailsafeSwitch::cannotAct() {
    // Otherwise taking the tick away would ask the question and emit changed(false).
    const QSignalBlocker quiet(this);
    setChecked(false);
    setEnabled(false);
    setToolTip("The fail-safe cannot act: this user may not change the thermal mode");
}

void FailsafeSwitch::onToggled(bool on) {
    if (!on && !_offConfirmed) {
        const bool off =
            confirm("Fail-safe", "Turn the fail-safe off?",
                    QString::fromUtf8("Nothing will switch the fans to G mode when the "
                                      "GPU reaches %1 °C or the CPU %2 °C, or when a "
                                      "temperature cannot be read.")
                        .arg(_gpuLimit)
                        .arg(_cpuLimit));
        if (!off) {
            // The refused toggle is undone unannounced: listeners heard nothing of it being off.
            const QSignalBlocker quiet(this);
            setChecked(true);
            return;
        }
        _offConfirmed = true;
    }
    emit changed(on);
}
