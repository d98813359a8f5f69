#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages that a build needs and are missing:
#   install-deps.sh             the Linux build
#   install-deps.sh test        and the test suite (Wine, MinGW-w64, clang, a virtual desktop,
#                               FUSE)
#   install-deps.sh bench       and the benchmarks
#   install-deps.sh qt-windows  what building Qt for Windows from Debian's source needs, with
#                               Debian's source packages enabled
# Packages already present are left alone, so this is quick to run again. apt-get waits for the
# package manager's lock when another program holds it.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core)
case "${1:-}" in
bench) packages+=(valgrind xvfb xauth openbox trayer xdotool wmctrl) ;;
test)
    packages+=(xvfb xauth openbox trayer xdotool wmctrl x11-utils g++-mingw-w64-x86-64 wine wine64
        clang libclang-rt-dev xclip unzip dpkg-dev file desktop-file-utils dbus-daemon x11-apps lintian
        nsis fuse3 libfuse3-dev pkg-config)
    ;;
qt-windows) packages=(dpkg-dev ninja-build g++-mingw-w64-x86-64) ;;
"") ;;
*)
    echo "install-deps.sh: unknown set: $1" >&2
    exit 2
    ;;
esac

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
lock_seconds=900
lock_wait=(-o DPkg::Lock::Timeout=$lock_seconds)

# apt-get update does not wait for the lists' lock, whatever DPkg::Lock::Timeout says: it is asked
# again while another program holds it.
apt_update() {
    local deadline=$((SECONDS + lock_seconds)) output said=false
    until output=$("${as_root[@]}" apt-get "${lock_wait[@]}" update -qq 2>&1); do
        if [[ $output != *"Could not get lock"* ]] || ((SECONDS >= deadline)); then
            echo "$output" >&2
            return 1
        fi
        [[ $said == true ]] || echo "Waiting for the package manager's lock: ${output%%$'\n'*}" >&2
        said=true
        sleep 5
    done
    [[ -z $output ]] || echo "$output" >&2
}

update_needed=false
if [[ ${1:-} == qt-windows ]]; then
    sources=/etc/apt/sources.list.d/quorvent-deb-src.sources
    if [[ ! -f $sources ]]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            "${as_root[@]}" tee "$sources.new" >/dev/null
        "${as_root[@]}" mv "$sources.new" "$sources"
        update_needed=true
    fi
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[[ ${#missing[@]} -gt 0 ]] && update_needed=true
[[ $update_needed == true ]] || exit 0

apt_update
[[ ${#missing[@]} -gt 0 ]] || exit 0
echo "Installing: ${missing[*]}"
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get "${lock_wait[@]}" install -y -qq \
    --no-install-recommends "${missing[@]}"
