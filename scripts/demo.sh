#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quorvent on the simulated Dell G15 5515.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# Without the tests, whose packages are not installed here.
QUORVENT_BUILD_TESTING=OFF "$root/scripts/build.sh"
exec "${QUORVENT_BUILD_DIR:-$root/build}/quorvent-demo"
