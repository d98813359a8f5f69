#!/usr/bin/env bash
# Configures and builds the project out of tree: natively in build/ (or $QUORVENT_BUILD_DIR);
# with "windows" also the hardware layer for Windows with the MinGW-w64 cross compiler, in
# build-windows/ (or $QUORVENT_WINDOWS_BUILD_DIR), without the window; with "windows-qt" the whole program for Windows
# with Qt for Windows (built once by scripts/build-qt-windows.sh), in build-windows-qt/ (or
# $QUORVENT_WINDOWS_QT_BUILD_DIR); with "sanitize" also with clang, AddressSanitizer,
# UndefinedBehaviorSanitizer and the protocol fuzzer, in build-sanitize/ (or
# $QUORVENT_SANITIZE_BUILD_DIR). Every build asked for is built, or the script fails and says why.
# The native build has its tests, which need the packages of "install-deps.sh test", unless
# QUORVENT_BUILD_TESTING=OFF.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVENT_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING="${QUORVENT_BUILD_TESTING:-ON}"
cmake --build "$build" --parallel "$(nproc)"

# build_for_windows DIR [CMAKE_ARGUMENTS...]
build_for_windows() {
    local windows_build=$1
    shift
    cmake -S "$root" -B "$windows_build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "$@"
    cmake --build "$windows_build" --parallel "$(nproc)"
}

for variant in "$@"; do
    case $variant in
    windows)
        build_for_windows "${QUORVENT_WINDOWS_BUILD_DIR:-$root/build-windows}" -DQUORVENT_GUI=OFF
        ;;
    windows-qt)
        if ! windows_qt=$("$root/scripts/build-qt-windows.sh"); then
            echo "build.sh: Qt for Windows could not be built, so the Windows program was not" \
                "built" >&2
            exit 1
        fi
        build_for_windows "${QUORVENT_WINDOWS_QT_BUILD_DIR:-$root/build-windows-qt}" \
            -DQUORVENT_WINDOWS_QT="$windows_qt" -DQT_HOST_PATH=/usr \
            -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
        ;;
    sanitize)
        sanitize_build=${QUORVENT_SANITIZE_BUILD_DIR:-$root/build-sanitize}
        cmake -S "$root" -B "$sanitize_build" -DCMAKE_BUILD_TYPE=Debug \
            -DCMAKE_CXX_COMPILER=clang++ -DQUORVENT_SANITIZE=ON
        cmake --build "$sanitize_build" --parallel "$(nproc)"
        ;;
    *)
        echo "unknown build: $variant" >&2
        exit 2
        ;;
    esac
done
