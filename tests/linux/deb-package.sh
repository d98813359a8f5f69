#!/usr/bin/env bash
# The Linux package as a user gets it:
#   deb-package.sh contents BUILD_DIR    cpack makes the .deb; its files, metadata, desktop entry,
#                                        udev rule and maintainer scripts are checked
#   deb-package.sh installed BUILD_DIR   that .deb installed here: the group exists and the probe
#                                        runs from /usr/bin; the package is purged at the end. Where
#                                        a quorvent package is installed already, it is checked
#                                        unpacked in a scratch root instead, and a SKIP line says so
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

pass() {
    echo "PASS: $*"
}

the_deb() {
    local deb
    deb=$(find "$1" -maxdepth 1 -name 'quorvent_*_*.deb' | head -1)
    [[ -n $deb ]] || fail "no .deb in $1"
    echo "$deb"
}

contents() {
    rm -f "$1"/quorvent_*.deb
    (cd "$1" && cpack -G DEB >/dev/null) || fail "cpack failed"
    local deb
    deb=$(the_deb "$1")

    local listing
    listing=$(dpkg-deb -c "$deb" | awk '{print $1, $NF}')
    for file in ./usr/bin/quorvent ./usr/bin/quorvent-demo ./usr/bin/quorvent-probe; do
        grep -qx -- "-rwxr-xr-x $file" <<<"$listing" || fail "no executable $file"
    done
    for file in ./usr/share/applications/quorvent.desktop \
        ./usr/share/icons/hicolor/scalable/apps/quorvent.svg \
        ./usr/share/icons/hicolor/256x256/apps/quorvent.png \
        ./usr/lib/udev/rules.d/70-quorvent.rules \
        ./usr/lib/tmpfiles.d/quorvent.conf \
        ./usr/share/doc/quorvent/copyright ./usr/share/doc/quorvent/changelog.gz \
        ./usr/share/man/man1/quorvent.1.gz ./usr/share/man/man1/quorvent-demo.1.gz \
        ./usr/share/man/man1/quorvent-probe.1.gz; do
        grep -qx -- "-rw-r--r-- $file" <<<"$listing" || fail "no $file"
    done
    pass "binaries, desktop entry, icons, udev rule, tmpfiles.d entry, copyright, changelog and" \
        "manual pages in place"

    # Every tag lintian has, informational ones included, is shown; an error or a warning fails.
    local tags status=0
    tags=$(lintian --display-info --fail-on error,warning "$deb" 2>&1) || status=$?
    grep -v "running with root" <<<"$tags" || true
    [[ $status -eq 0 ]] || fail "lintian: errors or warnings"
    pass "lintian: no error or warning"

    [[ $(dpkg-deb -f "$deb" Package) == quorvent ]] || fail "package name"
    [[ $(dpkg-deb -f "$deb" Architecture) == "$(dpkg --print-architecture)" ]] ||
        fail "architecture"
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    for package in libqt6widgets6 libqt6gui6 libqt6network6 libqt6core6 qt6-qpa-plugins adduser; do
        [[ $depends =~ (^|, )$package ]] || fail "Depends lacks $package: $depends"
    done
    pass "Depends: $depends"

    # Global: the trap runs after this function has returned.
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    dpkg-deb -R "$deb" "$unpacked"
    desktop-file-validate "$unpacked/usr/share/applications/quorvent.desktop" ||
        fail "desktop entry"
    grep -q "addgroup --system quorvent" "$unpacked/DEBIAN/postinst" || fail "postinst"
    local rules=$unpacked/usr/lib/udev/rules.d/70-quorvent.rules
    grep -q 'SUBSYSTEM=="hwmon", ATTR{name}=="alienware_wmi"' "$rules" || fail "hwmon rule"
    grep -q 'SUBSYSTEM=="platform-profile", ATTR{name}=="alienware-wmi"' "$rules" ||
        fail "profile rule"
    pass "desktop entry valid, postinst creates the group, udev rule for both devices"
}

# probe_says_no_driver PROBE: the probe, run as installed, finds no driver here and says so.
probe_says_no_driver() {
    local output status=0
    output=$("$1") || status=$?
    [[ $status -eq 2 ]] || fail "$1 exited with $status, not 2: $output"
    [[ $output == *"Quorvent needs Linux 6.15 or later with the alienware-wmi driver loaded."* ]] ||
        fail "$1 said: $output"
}

# A person's own installation is never touched: with a quorvent package installed already, the
# new one is unpacked into a scratch root and its programs and maintainer scripts checked there.
installed_beside_the_users_package() {
    local deb=$1
    echo "SKIP: not installed into the package database, where quorvent" \
        "$(dpkg-query -W -f='${Version}' quorvent) is installed already; checked unpacked instead"
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    dpkg-deb -R "$deb" "$scratch"
    for script in postinst postrm; do
        sh -n "$scratch/DEBIAN/$script" || fail "$script is not a valid shell script"
    done
    [[ -x $scratch/usr/bin/quorvent && -x $scratch/usr/bin/quorvent-demo ]] ||
        fail "programs missing"
    probe_says_no_driver "$scratch/usr/bin/quorvent-probe"
    pass "unpacked; maintainer scripts parse; its quorvent-probe without the driver exits 2"
}

installed() {
    local deb
    deb=$(the_deb "$1")
    if dpkg-query -W -f='${Status}' quorvent 2>/dev/null | grep -q "ok installed"; then
        installed_beside_the_users_package "$deb"
        return
    fi
    local as_root=()
    [[ $(id -u) -eq 0 ]] || as_root=(sudo -n)
    trap '"${as_root[@]}" dpkg --purge quorvent >/dev/null' EXIT
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" dpkg -i "$deb" >/dev/null || fail "dpkg -i"
    getent group quorvent >/dev/null || fail "no group quorvent"
    [[ -x /usr/bin/quorvent && -x /usr/bin/quorvent-demo ]] || fail "programs missing"
    local lock_folder
    lock_folder=$(stat -c '%F %U:%G %a' /run/quorvent) || fail "no /run/quorvent"
    [[ $lock_folder == "directory root:quorvent 2775" ]] || fail "/run/quorvent: $lock_folder"
    probe_says_no_driver /usr/bin/quorvent-probe
    pass "installed; group quorvent; /run/quorvent for the lock; /usr/bin/quorvent-probe" \
        "without the driver exits 2"
}

command=$1
shift
"$command" "$@"
