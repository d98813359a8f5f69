#!/usr/bin/env bash
# Builds and runs the benchmarks: instruction counts under callgrind where valgrind is installed,
# wall-clock times otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
bench="${QUORVENT_BUILD_DIR:-$root/build}/bench/bench_ReadingCycle"
export QT_QPA_PLATFORM=offscreen
if command -v valgrind >/dev/null; then
    exec "$bench" -callgrind
fi
exec "$bench"
