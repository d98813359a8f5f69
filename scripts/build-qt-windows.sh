#!/usr/bin/env bash
# Builds Qt 6 for Windows (MinGW-w64) from Debian's source of the installed host Qt, whose moc, rcc
# and uic then serve as the host tools, and prints its prefix. The build is cached under
# ~/.cache/quorvent/ (or $QUORVENT_CACHE), keyed by the Qt version and the options, and reused
# when present; a fresh one takes about 35 minutes on two cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${QUORVENT_CACHE:-$HOME/.cache/quorvent}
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
if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
sources=/etc/apt/sources.list.d/quorvent-deb-src.sources
if [[ ! -f $sources ]]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        "${as_root[@]}" tee "$sources" >/dev/null
    "${as_root[@]}" apt-get update -qq
fi
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    dpkg-dev ninja-build >&2

work=$cache/qt6-mingw-work-$key
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get source -qq "qt6-base=$version" >&2)
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
cmake -S "$source_dir" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >&2
nice -n 19 cmake --build "$work/build" --parallel "$(nproc)" >&2
cmake --install "$work/build" >&2
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
