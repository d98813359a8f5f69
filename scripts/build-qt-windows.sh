#!/usr/bin/env bash
# Builds Qt 6 for Windows (MinGW-w64) from Debian's source of the installed host Qt, whose moc, rcc
# and uic then serve as the host tools, and prints its prefix. The build is cached under
# ~/.cache/quorvent/ (or $QUORVENT_CACHE), keyed by the Qt version and the options, and reused
# when complete; a fresh one takes about 35 minutes on two cores. Runs at the same time share one
# build: the first builds it, the others wait for it under the cache entry's lock. Whatever goes
# wrong, it exits non-zero and says so on standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${QUORVENT_CACHE:-$HOME/.cache/quorvent}

trap 'echo "Qt for Windows could not be built (see above); its cache is $cache." >&2' ERR

"$root/scripts/install-deps.sh" >&2
"$root/scripts/install-deps.sh" qt-windows >&2
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)

# Only what the program needs: Core, Gui, Widgets, Network, Test, the windows platform plugin and
# the styles, with the bundled third-party libraries. Debian's source lacks the Wintab header, so
# tablet events are off.
options=(
    -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DINPUT_opengl=no
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_tabletevent=OFF
)
key=$(printf '%s\n' "$version" "${options[@]}" | cat - "$root/cmake/mingw-w64-x86_64.cmake" |
    sha256sum | cut -c1-12)
prefix=$cache/qt6-mingw-${version%%+*}-$key
work=$cache/qt6-mingw-work-$key

mkdir -p "$cache"
exec {lock}>"$prefix.lock"
if ! flock --nonblock "$lock"; then
    echo "Waiting for another build of Qt for Windows in $cache to finish" >&2
    flock "$lock"
fi
if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

# What an earlier build left when it died is never reused.
rm -rf "$work" "$prefix"
mkdir -p "$work"
(cd "$work" && apt-get source -qq "qt6-base=$version" >&2)
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
[[ -n $source_dir ]] || { echo "apt-get source unpacked no qt6-base-* folder" >&2; false; }
cmake -S "$source_dir" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >&2
nice -n 19 cmake --build "$work/build" --parallel "$(nproc)" >&2
cmake --install "$work/build" >&2
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
