/*
 * Counts, for each fan, the misses and changes in a row and the cycles left of a pause.
 */
#include "BoostReadBack.h"

bool BoostReadBack::due(int fanIdx) {
    Fan& fan = _fans.at(fanIdx);
    if (fan.pausedFor == 0)
        return true;
    --fan.pausedFor;
    return false;
}

BoostReadBack::Verdict BoostReadBack::notice(int fanIdx, const Reading& held, int sent) {
    Fan& fan = _fans.at(fanIdx);
    if (!held) {
        if (++fan.missingInARow >= TRIES)
            fan = Fan{.pausedFor = PAUSE_CYCLES};
        return Verdict::Missing;
    }
    fan.missingInARow = 0;
    if (*held == sent) {
        fan.changedInARow = 0;
        return Verdict::Kept;
    }
    // With TRIES at 3, the first three changes in a row each ask for another send; the fourth
    // starts the pause and clears both counts.
    if (++fan.changedInARow > TRIES) {
        fan = Fan{.pausedFor = PAUSE_CYCLES};
        return Verdict::NotKept;
    }
    return Verdict::Changed;
}

void BoostReadBack::sentAfresh() {
    _fans = {};
}
