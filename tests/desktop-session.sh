#!/usr/bin/env bash
# Runs a command on a desktop of its own: a virtual X server (Xvfb) with a window manager
# (openbox) and a system tray (trayer), as a user's session has them. The server picks a free
# display itself, so desktops started at the same time (parallel tests, two test runs) never share
# one. The command starts only once the window manager and the tray answer; if they do not, the
# script says so and fails. Everything started here is stopped when the command ends; the
# command's exit status is the script's.
set -euo pipefail
patience=120

started=()
display_file=$(mktemp)
trap 'kill "${started[@]}" 2>/dev/null || true; rm -f "$display_file"' EXIT

fail() {
    echo "desktop-session.sh: $*" >&2
    exit 1
}

# Xvfb writes its display number to the descriptor once it accepts connections. It never resets:
# a reset, when its last client leaves, would refuse whoever connects meanwhile.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
started+=($!)
deadline=$((SECONDS + patience))
until [[ -s $display_file ]]; do
    kill -0 "${started[0]}" 2>/dev/null || fail "Xvfb did not start"
    ((SECONDS < deadline)) || fail "Xvfb gave no display in $patience s"
    sleep 0.1
done
export DISPLAY=:$(head -1 "$display_file") QUORVENT_DESKTOP=1
unset XAUTHORITY

openbox >/dev/null 2>&1 &
started+=($!)
trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 \
    --SetDockType true >/dev/null 2>&1 &
started+=($!)

until wmctrl -m >/dev/null 2>&1 && xdotool search --onlyvisible --class trayer >/dev/null 2>&1; do
    kill -0 "${started[1]}" 2>/dev/null || fail "openbox ended on $DISPLAY"
    kill -0 "${started[2]}" 2>/dev/null || fail "trayer ended on $DISPLAY"
    ((SECONDS < deadline)) || fail "the window manager or the tray did not come up on $DISPLAY"
    sleep 0.1
done

status=0
"$@" || status=$?
exit $status
