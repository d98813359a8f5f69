#!/usr/bin/env bash
# Runs a command on a desktop of its own: a virtual X server (Xvfb) with a window manager
# (openbox) and a system tray (trayer), as a user's session has them. Everything started here is
# stopped when the command ends; the command's exit status is the script's.
set -euo pipefail

if [[ -z "${QUORVENT_DESKTOP:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" env QUORVENT_DESKTOP=1 "$0" "$@"
fi

openbox >/dev/null 2>&1 &
window_manager=$!
trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 \
    --SetDockType true >/dev/null 2>&1 &
system_tray=$!
trap 'kill $window_manager $system_tray 2>/dev/null || true' EXIT

for _ in $(seq 100); do
    if wmctrl -m >/dev/null 2>&1 && xdotool search --class trayer >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done

"$@"
