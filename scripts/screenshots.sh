#!/usr/bin/env bash
# Takes the README's pictures on a virtual desktop and writes them to docs/: the widgets and the
# history window, the demo's window driven as a person would, in each mode, with a fan's curve
# editor, the tray's tool tip and menu, and after the
# fail-safe has tripped, and the Linux program over a fake tree of the alienware-wmi driver's
# files, with its log, without G mode to trip to, and as a user who may only watch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVENT_BUILD_DIR:-$root/build}
docs=$root/docs

if [[ -z "${QUORVENT_DESKTOP:-}" ]]; then
    "$root/scripts/install-deps.sh" test
    command -v import >/dev/null || apt-get install -y -qq -o DPkg::Lock::Timeout=900 --no-install-recommends imagemagick
    "$root/scripts/build.sh"
    mkdir -p "$docs"
    exec "$root/tests/desktop-session.sh" "$0"
fi

main_window="Quorvent for Dell G15 5515"
export QT_QPA_PLATFORM=xcb

type_into() {
    local window=$1
    shift
    xdotool windowactivate --sync "$window"
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.2
    done
}

shoot() {
    sleep 1.5
    import -frame -window "$1" "$docs/$2"
}

# The first of the program's shown windows that is none of the given ones, once there is one.
another_window() {
    local window
    for _ in $(seq 300); do
        for window in $(xdotool search --onlyvisible --class quorvent 2>/dev/null); do
            [[ " $* " == *" $window "* ]] || { echo "$window"; return; }
        done
        sleep 0.1
    done
    return 1
}

"$build/tests/WidgetScreenshots" "$docs"

"$build/quorvent-demo" >/dev/null &
demo=$!
window=$(xdotool search --sync --name "^$main_window\$" | head -1)
shoot "$window" window-balanced.png
type_into "$window" Right
shoot "$window" window-g-mode.png
type_into "$window" Right Tab Tab End
shoot "$window" window-custom.png
# The GPU panel's "Curve…" button, at the right of its title.
xdotool mousemove --window "$window" 255 18 click 1
editor=$(xdotool search --sync --name "^GPU fan curve\$" | head -1)
shoot "$editor" curve-editor.png
type_into "$editor" Escape
tray_icon=$(another_window "$window")
# Resting on the icon: its tool tip.
xdotool mousemove --window "$tray_icon" 8 8
tool_tip=$(another_window "$window" "$tray_icon")
sleep 1.5
import -window "$tool_tip" "$docs/tray-tool-tip.png"
xdotool mousemove --window "$window" 300 40
xdotool mousemove --window "$tray_icon" 8 8 click 3
menu=$(another_window "$window" "$tray_icon")
sleep 1.5
import -window "$menu" "$docs/tray-menu.png"
xdotool key Escape
kill $demo && wait $demo || true

# The simulated laptop under a full load, in fast motion: Custom lets it overheat.
QUORVENT_SCENARIO=stress "$build/tests/quorvent-scenario" >/dev/null 2>&1 &
stressed=$!
window=$(xdotool search --sync --name "^$main_window\$" | head -1)
type_into "$window" Right Right
sleep 6
shoot "$window" window-failsafe.png
kill $stressed && wait $stressed || true

# The files of the alienware-wmi driver as Linux 6.17 shows them, under $1.
fake_sysfs() {
    local hwmon=$1/class/hwmon/hwmon3 profile=$1/class/platform-profile/platform-profile-0
    mkdir -p "$hwmon" "$profile"
    echo alienware_wmi >"$hwmon/name"
    echo CPU >"$hwmon/temp1_label"
    echo 61000 >"$hwmon/temp1_input"
    echo GPU >"$hwmon/temp2_label"
    echo 54000 >"$hwmon/temp2_input"
    echo "CPU Fan" >"$hwmon/fan1_label"
    echo "GPU Fan" >"$hwmon/fan2_label"
    local fan
    for fan in 1 2; do
        echo $((2000 + 300 * fan)) >"$hwmon/fan${fan}_input"
        echo 0 >"$hwmon/fan${fan}_min"
        echo 5500 >"$hwmon/fan${fan}_max"
        echo 0 >"$hwmon/fan${fan}_boost"
    done
    echo alienware-wmi >"$profile/name"
    echo "quiet balanced balanced-performance performance custom" >"$profile/choices"
    echo performance >"$profile/profile"
}

sysfs=$(mktemp -d)
fake_sysfs "$sysfs"
profile=$sysfs/class/platform-profile/platform-profile-0/profile
QUORVENT_SYSFS_ROOT=$sysfs "$build/tests/quorvent-sysfs" >"$docs/linux-fake-sysfs.log" 2>/dev/null &
linux=$!
window=$(xdotool search --sync --name "^$main_window\$" | head -1)
type_into "$window" Right Right
shoot "$window" window-linux-fake-sysfs.png
in_custom="profile: $(cat "$profile"), fan1_boost: $(cat "$sysfs/class/hwmon/hwmon3/fan1_boost"),\
 fan2_boost: $(cat "$sysfs/class/hwmon/hwmon3/fan2_boost")"
wmctrl -F -c "$main_window"
box=$(xdotool search --sync --name "^Mode changed\$" | head -1)
type_into "$box" Return
wait $linux
{
    echo "# The driver's files in Custom: $in_custom"
    echo "# After closing: profile: $(cat "$profile")"
} >>"$docs/linux-fake-sysfs.log"

# A driver without the performance profile and the GPU at 90 °C: the fail-safe cannot have G mode,
# so both fans' boosts go to 120 in Custom, which the window says.
no_g_mode=$(mktemp -d)
fake_sysfs "$no_g_mode"
echo "quiet balanced custom" >"$no_g_mode/class/platform-profile/platform-profile-0/choices"
echo balanced >"$no_g_mode/class/platform-profile/platform-profile-0/profile"
echo 90000 >"$no_g_mode/class/hwmon/hwmon3/temp2_input"
QUORVENT_SYSFS_ROOT=$no_g_mode "$build/tests/quorvent-sysfs" >/dev/null 2>&1 &
without_g_mode=$!
window=$(xdotool search --sync --name "^$main_window\$" | head -1)
sleep 3
shoot "$window" window-failsafe-boosts.png
kill $without_g_mode && wait $without_g_mode || true
rm -rf "$no_g_mode"

# The same files as an ordinary user outside the quorvent group meets them: a window that watches.
chmod -R a+rX "$sysfs"
nobodys=$(mktemp -d)
chown nobody "$nobodys"
# A copy that nobody may run wherever the build lies.
cp "$build/tests/quorvent-sysfs" "$nobodys/"
XDG_RUNTIME_DIR=$nobodys HOME=$nobodys QUORVENT_SYSFS_ROOT=$sysfs \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$nobodys/quorvent-sysfs" \
    >/dev/null 2>&1 &
watching=$!
window=$(xdotool search --sync --name "^$main_window\$" | head -1)
shoot "$window" window-watch-only.png
wmctrl -F -c "$main_window"
wait $watching
rm -rf "$sysfs" "$nobodys"
