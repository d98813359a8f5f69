#!/usr/bin/env bash
# The Windows programs under Wine on a desktop of their own (tests/desktop-session.sh), as a user
# meets them:
#   wine-desktop.sh demo WINE_RUN DEMO_EXE         the demo shows its window and closes cleanly
#   wine-desktop.sh product WINE_RUN PRODUCT_EXE   without the vendor's class: "Oh-oh", status 1
#   wine-desktop.sh package BUILD_DIR              the build's CPack ZIP alone, with nothing on
#                                                  Wine's path, runs the demo
# Each runs in a Wine prefix of its own (own-prefix.sh).
set -euo pipefail

main_window="Quorvent for Dell G15 5515"
patience=120

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The first shown window whose title is exactly $1, once it exists. A search can fail on a window
# that Wine destroys while it runs, so it is asked again.
wait_for_window() {
    local found=""
    for _ in $(seq $((patience * 5))); do
        found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
        [[ -n $found ]] && break
        sleep 0.2
    done
    echo "$found"
}

# The text of the message box $1, as Ctrl+C in it copies it. Wine hands the clipboard to X a
# little later, and a key can arrive before the box has the focus, so it is asked again until the
# text holds $2.
copied_text_of() {
    local text=""
    for _ in $(seq 20); do
        xdotool windowactivate --sync "$1" key ctrl+c 2>/dev/null || true
        sleep 0.5
        text=$(timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true)
        [[ $text == *"$2"* ]] && break
    done
    echo "$text"
}

# Waits for the program $1, a child of this shell, to end, and sets $status to its exit status.
wait_for_exit() {
    timeout "$patience" tail --pid="$1" -f /dev/null || fail "the program did not end"
    status=0
    wait "$1" || status=$?
}

# The program's output with Windows line ends made plain.
output_of() {
    tr -d '\r' <"$1"
}

# Starts the command in $2... with its output in $out and its process in $program, and waits for
# its window titled $1, whose id goes to $window.
start_until_window() {
    local title=$1
    shift
    out=$(mktemp)
    "$@" >"$out" 2>/dev/null &
    program=$!
    window=$(wait_for_window "$title")
    [[ -n $window ]] || fail "no window \"$title\"; the program wrote: $(output_of "$out")"
}

# Runs the demo through the command in $@ to its window, closes it through the window manager and
# checks the status and the log.
run_demo_to_a_clean_close() {
    start_until_window "$main_window" "$@"
    wmctrl -F -c "$main_window"
    wait_for_exit $program
    [[ $status -eq 0 ]] || fail "exit status $status, not 0"
    [[ $(output_of "$out") == $'Starting\nSet mode Balanced: ok' ]] ||
        fail "output: $(output_of "$out")"
    echo "PASS: window \"$main_window\", \"Set mode Balanced: ok\", exit status 0"
}

demo() {
    run_demo_to_a_clean_close "$@"
}

product() {
    start_until_window "Oh-oh" "$@"
    local box=$window
    kill -0 $program 2>/dev/null || fail "the program did not wait for the user"
    local text
    text=$(copied_text_of "$box" "AWCC WMI class not found in the system.")
    [[ $text == *"AWCC WMI class not found in the system."* ]] || fail "box text: $text"
    xdotool windowactivate --sync "$box" key Return
    wait_for_exit $program
    [[ $status -eq 1 ]] || fail "exit status $status, not 1"
    local log
    log=$(output_of "$out")
    [[ $log == Starting$'\n'*0x80041002* ]] || fail "output: $log"
    echo "PASS: \"Oh-oh\" with \"AWCC WMI class not found in the system.\", exit status 1"
}

package() {
    (cd "$1" && cpack -G ZIP >/dev/null) || fail "cpack failed"
    local zip
    zip=$(find "$1" -maxdepth 1 -name 'Quorvent-*-win64.zip' | head -1)
    [[ -n $zip ]] || fail "no ZIP in $1"
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    (cd "$unpacked" && unzip -q "$zip")
    local demo_exe
    demo_exe=$(find "$unpacked" -name quorvent-demo.exe | head -1)
    [[ -n $demo_exe ]] || fail "no quorvent-demo.exe in $1"
    unset WINEPATH
    run_demo_to_a_clean_close wine "$demo_exe"
}

command=$1
shift
"$command" "$@"
