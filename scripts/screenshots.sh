#!/usr/bin/env bash
# Takes the README's pictures on a virtual X display: the widgets, written to docs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVENT_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" test
"$root/scripts/build.sh"
mkdir -p "$root/docs"
xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/WidgetScreenshots" "$root/docs"
