#include "FailSafe.h"

#include "ControlLog.h"

using ThermalMode = ModeKeeper::ThermalMode;

FailSafe::FailSafe(ModeKeeper& modes, FanBoosts& boosts) : _modes(modes), _boosts(boosts) {}

bool FailSafe::tooHot(const Reading& gpuTemp, const Reading& cpuTemp) {
    return !gpuTemp || *gpuTemp >= GPU_LIMIT || !cpuTemp || *cpuTemp >= CPU_LIMIT;
}

namespace {

// The unit that trips the fail-safe first, and its temperature where it could be read.
struct Culprit {
    QString unit;
    Reading temperature;
};

Culprit culpritOf(const Reading& gpuTemp, const Reading& cpuTemp) {
    if (!gpuTemp || *gpuTemp >= FailSafe::GPU_LIMIT)
        return {"GPU", gpuTemp};
    return {"CPU", cpuTemp};
}

} // namespace

QString FailSafe::reasonFor(const Reading& gpuTemp, const Reading& cpuTemp) {
    const auto [unit, temperature] = culpritOf(gpuTemp, cpuTemp);
    return temperature ? QString::fromUtf8("%1 at %2 °C").arg(unit).arg(*temperature)
                       : unit + " temperature cannot be read";
}

QString FailSafe::causeFor(const Reading& gpuTemp, const Reading& cpuTemp) {
    const auto [unit, temperature] = culpritOf(gpuTemp, cpuTemp);
    return temperature ? QString::fromUtf8("%1 reached %2 °C").arg(unit).arg(*temperature)
                       : unit + " temperature could not be read";
}

FailSafe::Outcome FailSafe::act(const Reading& gpuTemp, const Reading& cpuTemp) {
    _justTripped = false;
    if (_on && _holding && _modes.wanted() == ThermalMode::G_Mode) {
        // G mode holds, or is asked for again at each cycle's start: meanwhile the fans stay at
        // the highest boost.
        if (_modes.inForce() != ThermalMode::G_Mode)
            return insteadOfGMode(tooHot(gpuTemp, cpuTemp));
        _boosts.leaveMax();
        _failedCycles = 0;
        return Outcome::Idle;
    }
    // A G mode the user chose is none of the fail-safe's business.
    if (!_on || _modes.wanted() == ThermalMode::G_Mode || !tooHot(gpuTemp, cpuTemp)) {
        _failedCycles = 0;
        return Outcome::Idle;
    }
    _reason = reasonFor(gpuTemp, cpuTemp);
    _cause = causeFor(gpuTemp, cpuTemp);
    _holding = true;
    _justTripped = true;
    _modes.want(ThermalMode::G_Mode);
    const bool taken = _modes.inForce() == ThermalMode::G_Mode || _modes.apply(ThermalMode::G_Mode);
    logLine("Fail-safe tripped!");
    if (taken) {
        // After G mode, never before: it is not held up by a boost's request that hangs, and a
        // G mode refused leaves the fans their boosts for the next best.
        _boosts.leaveCustom();
        _failedCycles = 0;
        return Outcome::Tripped;
    }
    return insteadOfGMode(true);
}

FailSafe::Outcome FailSafe::insteadOfGMode(bool hot) {
    const bool wasAtMax = _boosts.allAtMax();
    // The boosts act in Custom; a mode that hangs is not waited for again.
    if (_modes.lastTaken() != ThermalMode::Custom)
        _modes.apply(ThermalMode::Custom);
    if (_boosts.raiseToMax()) {
        _failedCycles = 0;
        if (wasAtMax)
            return Outcome::AtMaxBoosts;
        logLine(AT_MAX);
        return Outcome::RaisedToMax;
    }
    // A cool cycle between gives the hardware another three.
    _failedCycles = hot ? _failedCycles + 1 : 0;
    return _failedCycles >= ATTEMPTS ? Outcome::GivesUp : Outcome::Failing;
}
