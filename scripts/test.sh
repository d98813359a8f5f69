#!/usr/bin/env bash
# Installs what is missing, builds for Linux, for Windows (with Qt for Windows, made once and
# cached) and with clang's sanitizers, and runs the whole test suite: the Linux build's tests, the
# Windows build's under Wine, and the sanitized build's tests and protocol fuzzer (the Linux
# programs on the desktop run in the Linux build only).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
"$root/scripts/build.sh" windows-qt sanitize

status=0
run_tests() {
    local build=$1
    shift
    echo "== Tests of $build"
    (cd "$build" && ctest --output-on-failure --parallel "$(nproc)" "$@") || status=1
}
run_tests "${QUORVENT_BUILD_DIR:-$root/build}"
run_tests "${QUORVENT_WINDOWS_QT_BUILD_DIR:-$root/build-windows-qt}"
run_tests "${QUORVENT_SANITIZE_BUILD_DIR:-$root/build-sanitize}" -E tst_Executables
exit $status
