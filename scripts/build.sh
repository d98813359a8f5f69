#!/usr/bin/env bash
# Configures and builds the project out of tree: natively in build/ (or $QUORVENT_BUILD_DIR), and
# with "windows" also for Windows with the MinGW-w64 cross compiler, in build-windows/ (or
# $QUORVENT_WINDOWS_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVENT_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)"

if [[ "${1:-}" == windows ]]; then
    windows_build=${QUORVENT_WINDOWS_BUILD_DIR:-$root/build-windows}
    cmake -S "$root" -B "$windows_build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
    cmake --build "$windows_build" --parallel "$(nproc)"
fi
