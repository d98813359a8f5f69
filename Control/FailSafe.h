#pragma once

#include "FanBoosts.h"
#include "ModeKeeper.h"
#include "Reading.h"

#include <QString>

// Switches to G mode when a temperature reaches its limit or cannot be read. Where the hardware
// refuses G mode or does not answer, it takes the next best: Custom with both fans at the highest
// boost, asking for G mode again every cycle. It gives up only when neither can be had for
// ATTEMPTS hot cycles in a row.
class FailSafe {
public:
    static constexpr int CPU_LIMIT = 95;
    static constexpr int GPU_LIMIT = 85;
    static constexpr int ATTEMPTS = 3;
    static inline const QString AT_MAX =
        "G mode cannot be set: the fans' boosts are at 120 instead";

    enum class Outcome {
        // Nothing to do, or G mode holds.
        Idle,
        // G mode was put into force.
        Tripped,
        // G mode could not be: the fans are now at the highest boost instead.
        RaisedToMax,
        // The fans stay at the highest boost while G mode is asked for again.
        AtMaxBoosts,
        // Neither G mode nor the highest boosts could be had, this cycle.
        Failing,
        // Neither, for ATTEMPTS cycles in a row.
        GivesUp,
    };

    FailSafe(ModeKeeper& modes, FanBoosts& boosts);

    bool isOn() const { return _on; }
    void setOn(bool on) { _on = on; }
    // Acts on a cycle's temperatures.
    Outcome act(const Reading& gpuTemp, const Reading& cpuTemp);
    // The user chose a mode: the fail-safe's G mode no longer holds, and trips again if need be.
    void userChose() {
        _holding = false;
        _boosts.leaveMax();
    }
    // Whether the last act() tripped, rather than going on with a trip before.
    bool justTripped() const { return _justTripped; }
    // What made it trip last.
    const QString& reason() const { return _reason; }
    // What made it trip last, as a lasting line says it: "GPU reached 85 °C".
    const QString& cause() const { return _cause; }
    // Whether it has tripped and the user has not chosen a mode since: what it put into force,
    // G mode or the highest boosts, holds until then.
    bool holding() const { return _holding; }
    // Whether the fans are held at the highest boost because G mode could not be had.
    bool holdsMaxBoosts() const { return _boosts.atMax(); }

    static bool tooHot(const Reading& gpuTemp, const Reading& cpuTemp);
    // Why it trips on these temperatures: "GPU at 85 °C", "CPU temperature cannot be read".
    static QString reasonFor(const Reading& gpuTemp, const Reading& cpuTemp);
    // The same, told after the fact: "GPU reached 85 °C", "CPU temperature could not be read".
    static QString causeFor(const Reading& gpuTemp, const Reading& cpuTemp);

private:
    // The highest boosts in Custom; `hot`: a temperature is still too high, or cannot be read.
    Outcome insteadOfGMode(bool hot);

    ModeKeeper& _modes;
    FanBoosts& _boosts;
    bool _on = true;
    // The fail-safe has put, or asks for, G mode until the user chooses a mode.
    bool _holding = false;
    bool _justTripped = false;
    int _failedCycles = 0;
    QString _reason;
    QString _cause;
};
