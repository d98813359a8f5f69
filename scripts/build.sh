#!/usr/bin/env bash
# Configures and builds the project out of tree: natively in build/ (or $QUORVENT_BUILD_DIR);
# with "windows" also for Windows with the MinGW-w64 cross compiler and Qt for Windows (built
# once by scripts/build-qt-windows.sh), in build-windows/ (or $QUORVENT_WINDOWS_BUILD_DIR); with
# "sanitize" also with clang, AddressSanitizer, UndefinedBehaviorSanitizer and the protocol
# fuzzer, in build-sanitize/ (or $QUORVENT_SANITIZE_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVENT_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)"

for variant in "$@"; do
    case $variant in
    windows)
        windows_build=${QUORVENT_WINDOWS_BUILD_DIR:-$root/build-windows}
        windows_qt=$("$root/scripts/build-qt-windows.sh")
        cmake -S "$root" -B "$windows_build" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
            -DQUORVENT_WINDOWS_QT="$windows_qt" -DQT_HOST_PATH=/usr \
            -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
        cmake --build "$windows_build" --parallel "$(nproc)"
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
