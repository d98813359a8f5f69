#!/usr/bin/env bash
# Runs the program over a fake driver whose GPU temperature hangs, for MINUTES minutes (10 unless
# given), printing the process's threads, resident memory and private dirty memory at the start
# and every minute, then ends it with SIGTERM and checks that it hands the laptop back to Balanced:
#   tests/soak-stuck-read.sh [MINUTES]
# It is tst_StuckDriver's aTemperatureThatHangsLeavesGModeAndTheEndDoesNotWaitForIt held longer,
# on a desktop of its own; the build is build/ (or $QUORVENT_BUILD_DIR), with tst_StuckDriver
# built: cmake --build build --target tst_StuckDriver.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVENT_BUILD_DIR:-$root/build}
minutes=${1:-10}
[[ $minutes =~ ^[1-9][0-9]*$ ]] || { echo "soak-stuck-read.sh: MINUTES must be a whole number above 0" >&2; exit 2; }
test_program=$build/tests/tst_StuckDriver
[[ -x $test_program ]] || { echo "soak-stuck-read.sh: $test_program is not built" >&2; exit 1; }

# Qt Test ends a test function after 5 minutes unless told otherwise: the hold, and 5 minutes for
# the rest.
export QUORVENT_STUCK_READ_MINUTES=$minutes QTEST_FUNCTION_TIMEOUT=$(((minutes + 5) * 60000))
exec "$root/tests/desktop-session.sh" "$test_program" \
    aTemperatureThatHangsLeavesGModeAndTheEndDoesNotWaitForIt
