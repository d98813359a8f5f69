#pragma once

#include "CustomBoosts.h"
#include "Reading.h"

#include <array>

// What each fan's boost, read back from the hardware every cycle in Custom, says of the one it was
// sent: a boost the firmware changed is to be sent again, at most once a cycle. A fan whose
// firmware changes it again TRIES times in a row after being sent it, or whose boost cannot be
// read back TRIES cycles in a row, is left alone for PAUSE_CYCLES: a firmware that never keeps the
// boost, or a platform that cannot read it, would otherwise cost requests every second for
// nothing. Boosts sent afresh (a mode put into force, a sleep, a slider) end a pause.
class BoostReadBack {
public:
    static constexpr int TRIES = 3;
    static constexpr int PAUSE_CYCLES = 60;

    enum class Verdict {
        // The fan holds what it was sent.
        Kept,
        // Its boost could not be read back: that is no change.
        Missing,
        // The firmware changed it: it is to be sent again.
        Changed,
        // The firmware changed it again after TRIES sends: it is left alone for a while.
        NotKept,
    };

    // Whether the fan's boost is to be read back in this cycle: not in a pause, of which each
    // call is one cycle.
    bool due(int fanIdx);
    // Whether the fan is in a pause, without counting a cycle.
    bool paused(int fanIdx) const { return _fans.at(fanIdx).pausedFor > 0; }
    // The fan's boost as read back in this cycle, against the one it last took.
    Verdict notice(int fanIdx, const Reading& held, int sent);
    void sentAfresh();

private:
    struct Fan {
        int changedInARow = 0;
        int missingInARow = 0;
        int pausedFor = 0;
    };

    std::array<Fan, CustomBoosts::FANS> _fans{};
};
