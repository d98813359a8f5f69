#!/usr/bin/env bash
# Installs what is missing, builds for Linux and for Windows, and runs the whole test suite: the
# Linux build's tests, then the Windows build's under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
"$root/scripts/build.sh" windows

status=0
for build in "${QUORVENT_BUILD_DIR:-$root/build}" "${QUORVENT_WINDOWS_BUILD_DIR:-$root/build-windows}"; do
    echo "== Tests of $build"
    (cd "$build" && ctest --output-on-failure --parallel "$(nproc)") || status=1
done
exit $status
