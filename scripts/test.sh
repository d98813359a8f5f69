#!/usr/bin/env bash
# Installs what is missing, builds for Linux, for Windows (with Qt for Windows, made once and
# cached) and with clang's sanitizers, and runs the whole test suite: the Linux build's tests, the
# Windows build's under Wine, and the sanitized build's tests and protocol fuzzer (the Linux
# programs on the desktop run in the Linux build only). A build that cannot be made fails the run
# and says why. At the end it prints what ran in each build and one closing line for the whole run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
"$root/scripts/build.sh" windows-qt sanitize

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
summary=()
total_passed=0
total_failed=0
status=0

# ctest_counts LOG: "PASSED FAILED SKIPPED" from ctest's line per test.
ctest_counts() {
    awk '/Test +#[0-9]+: / {
            if ($0 ~ /Passed/) passed++
            else if ($0 ~ /Not Run|Skipped|Disabled/) skipped++
            else failed++
        }
        END { print passed + 0, failed + 0, skipped + 0 }' "$1"
}

# tests_that PATTERN LOG: the names of the tests whose ctest line matches PATTERN.
tests_that() {
    grep -E "Test +#[0-9]+: .*($1)" "$2" | sed -E 's/.*Test +#[0-9]+: ([^ ]+).*/\1/' | sort |
        paste -sd' ' -
}

# run_tests TITLE BUILD_DIR [CTEST_ARGUMENTS...]
run_tests() {
    local title=$1 build=$2
    shift 2
    local log=$logs/${title// /-}.log
    echo "== Tests of the $title build ($build)"
    (cd "$build" && ctest --output-on-failure --parallel "$(nproc)" "$@") 2>&1 | tee "$log" ||
        true
    local passed failed skipped line
    read -r passed failed skipped < <(ctest_counts "$log")
    line="$title: $passed passed, $failed failed"
    [[ $skipped -eq 0 ]] || line+=", $skipped not run ($(tests_that 'Not Run|Skipped' "$log"))"
    [[ $failed -eq 0 ]] || line+="; failed: $(tests_that 'Failed|Timeout|Exception|Error' "$log")"
    [[ $passed -eq 0 ]] || line+="; passed: $(tests_that 'Passed' "$log")"
    if [[ $passed -eq 0 || $failed -gt 0 ]] || ! grep -q "tests passed" "$log"; then
        status=1
        [[ $passed -gt 0 ]] || line+=" (no test ran)"
    fi
    summary+=("$line")
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
}

run_tests "Linux" "${QUORVENT_BUILD_DIR:-$root/build}"
run_tests "Windows (under Wine)" "${QUORVENT_WINDOWS_QT_BUILD_DIR:-$root/build-windows-qt}"
# The programs on the desktop run in the Linux build only (the desktop's D-Bus library keeps what
# it allocated until the process ends, which the leak checker would take for leaks).
run_tests "sanitizer" "${QUORVENT_SANITIZE_BUILD_DIR:-$root/build-sanitize}" \
    -E "tst_Executables|tst_StuckDriver|tst_DesktopNotifications"

echo "== Summary"
printf '%s\n' "${summary[@]}"
echo "$total_passed passed, $total_failed failed"
exit $status
