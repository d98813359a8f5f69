#!/usr/bin/env bash
# Takes the README's pictures on a virtual desktop and writes them to docs/: the widgets, and the
# demo's window driven as a person would, in each mode and after the fail-safe has tripped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVENT_BUILD_DIR:-$root/build}
docs=$root/docs

if [[ -z "${QUORVENT_DESKTOP:-}" ]]; then
    "$root/scripts/install-deps.sh" test
    command -v import >/dev/null || apt-get install -y -qq --no-install-recommends imagemagick
    "$root/scripts/build.sh"
    mkdir -p "$docs"
    exec "$root/tests/desktop-session.sh" "$0"
fi

main_window="Quorvent for Dell G15 5515"
export QT_QPA_PLATFORM=xcb

type_into() {
    local window=$1
    shift
    xdotool windowactivate --sync "$window"
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.2
    done
}

shoot() {
    sleep 1.5
    import -frame -window "$1" "$docs/$2"
}

"$build/tests/WidgetScreenshots" "$docs"

"$build/quorvent-demo" >/dev/null &
demo=$!
window=$(xdotool search --sync --name "^$main_window\$" | head -1)
shoot "$window" window-balanced.png
type_into "$window" Right
shoot "$window" window-g-mode.png
type_into "$window" Right Tab Tab End
shoot "$window" window-custom.png
kill $demo

# The simulated laptop under a full load, in fast motion: Custom lets it overheat.
QUORVENT_SCENARIO=stress "$build/tests/quorvent-scenario" >/dev/null 2>&1 &
stressed=$!
window=$(xdotool search --sync --name "^$main_window\$" | head -1)
type_into "$window" Right Right
sleep 6
shoot "$window" window-failsafe.png
kill $stressed
