#!/usr/bin/env bash
# Runs a command on a desktop of its own: a virtual X server (Xvfb) with a window manager
# (openbox) and a system tray (trayer), as a user's session has them. The server picks a free
# display itself, so desktops started at the same time (parallel tests, two test runs) never share
# one. The command starts only once the window manager and the tray answer; if they do not, they
# are started again, twice at most, and then the script says why and fails. Everything started
# here is stopped when the command ends; the command's exit status is the script's. With
# QUORVENT_DESKTOP_TRAY=none the desktop has no system tray, as some desktops have none.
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

desktop_log=$(mktemp)
trap 'kill "${started[@]}" 2>/dev/null || true; rm -f "$display_file" "$desktop_log"' EXIT

with_tray=true
[[ ${QUORVENT_DESKTOP_TRAY:-trayer} != none ]] || with_tray=false

# Whether the window manager and the tray (if there is to be one) answer.
desktop_answers() {
    wmctrl -m >/dev/null 2>&1 || return 1
    [[ $with_tray == false ]] || xdotool search --onlyvisible --class trayer >/dev/null 2>&1
}

# Starts the window manager and the tray, and waits up to $1 seconds for both to answer.
desktop_comes_up() {
    local until=$((SECONDS + $1)) openbox trayer=
    openbox >>"$desktop_log" 2>&1 &
    openbox=$!
    started+=("$openbox")
    if [[ $with_tray == true ]]; then
        trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 \
            --SetDockType true >>"$desktop_log" 2>&1 &
        trayer=$!
        started+=("$trayer")
    fi
    until desktop_answers; do
        kill -0 "$openbox" 2>/dev/null || { echo "openbox ended on $DISPLAY" >>"$desktop_log"; break; }
        if [[ -n $trayer ]] && ! kill -0 "$trayer" 2>/dev/null; then
            echo "trayer ended on $DISPLAY" >>"$desktop_log"
            break
        fi
        if ((SECONDS >= until)); then
            echo "no answer within $1 s on $DISPLAY" >>"$desktop_log"
            break
        fi
        sleep 0.1
    done
    desktop_answers && return
    kill "$openbox" $trayer 2>/dev/null || true
    wait "$openbox" $trayer 2>/dev/null || true
    return 1
}

# A window manager or a tray that did not come up is started again, twice at most.
attempt=1
until desktop_comes_up $((patience / 3)); do
    ((attempt < 3)) ||
        fail "the window manager or the tray did not come up on $DISPLAY: $(cat "$desktop_log")"
    echo "desktop-session.sh: starting the window manager and the tray again on $DISPLAY" >&2
    attempt=$((attempt + 1))
done

status=0
"$@" || status=$?
exit $status
