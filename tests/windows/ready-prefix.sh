#!/usr/bin/env bash
# Makes the Wine prefix $WINEPREFIX through the runner $1 (wine, or the build's wine-run.sh), and
# waits until it is set up. wineboot returns while the prefix's setup goes on in the background,
# holding the services' database: until it ends, no service starts, and a Task Scheduler client,
# for one, is told that the scheduler does not run.
set -euo pipefail
run=${1:-wine}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$run" wineboot --init </dev/null >"$log" 2>&1; then
    echo "ready-prefix.sh: wineboot could not make the prefix $WINEPREFIX:" >&2
    cat "$log" >&2
    exit 1
fi
timeout 300 wineserver -w || {
    echo "ready-prefix.sh: the prefix $WINEPREFIX was not set up within 300 s" >&2
    exit 1
}
