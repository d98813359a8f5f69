#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages the build needs, and with "test" also those the test suite
# needs, with "bench" those the benchmarks need. Packages already present are left alone, so this
# is quick to run again.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core)
if [[ "${1:-}" == bench ]]; then
    packages+=(valgrind xvfb xauth openbox trayer xdotool wmctrl)
fi
if [[ "${1:-}" == test ]]; then
    packages+=(xvfb xauth openbox trayer xdotool wmctrl x11-utils g++-mingw-w64-x86-64 wine wine64
        clang libclang-rt-dev xclip unzip dpkg-dev file desktop-file-utils)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
