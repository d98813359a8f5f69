#!/usr/bin/env bash
# The Windows programs under Wine on a desktop of their own (tests/desktop-session.sh), as a user
# meets them:
#   wine-desktop.sh demo WINE_RUN DEMO_EXE         the demo shows its window and closes cleanly
#   wine-desktop.sh product WINE_RUN PRODUCT_EXE   without the vendor's class: "Oh-oh", status 1
#   wine-desktop.sh package BUILD_DIR              the build's CPack ZIP alone, with nothing on
#                                                  Wine's path, runs the demo
#   wine-desktop.sh installer BUILD_DIR KEY        the build's installer, run silently, puts the
#                                                  ZIP's files in the folder it is given, with
#                                                  Start menu entries and an "Apps & features"
#                                                  entry KEY; the demo runs from there alone; the
#                                                  uninstaller that entry names removes it all
# Each runs in a Wine prefix of its own (own-prefix.sh).
set -euo pipefail

main_window="Quorvent for Dell G15 5515"
patience=120

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The first shown window whose title is exactly $1, once it exists. A search can fail on a window
# that Wine destroys while it runs, so it is asked again.
wait_for_window() {
    local found=""
    for _ in $(seq $((patience * 5))); do
        found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
        [[ -n $found ]] && break
        sleep 0.2
    done
    echo "$found"
}

# The text of the message box $1, as Ctrl+C in it copies it. Wine hands the clipboard to X a
# little later, and a key can arrive before the box has the focus, so it is asked again until the
# text holds $2.
copied_text_of() {
    local text=""
    for _ in $(seq 20); do
        xdotool windowactivate --sync "$1" key ctrl+c 2>/dev/null || true
        sleep 0.5
        text=$(timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true)
        [[ $text == *"$2"* ]] && break
    done
    echo "$text"
}

# Waits for the program $1, a child of this shell, to end, and sets $status to its exit status.
wait_for_exit() {
    timeout "$patience" tail --pid="$1" -f /dev/null || fail "the program did not end"
    status=0
    wait "$1" || status=$?
}

# The program's output with Windows line ends made plain.
output_of() {
    tr -d '\r' <"$1"
}

# Starts the command in $2... with its output in $out and its process in $program, and waits for
# its window titled $1, whose id goes to $window.
start_until_window() {
    local title=$1
    shift
    out=$(mktemp)
    "$@" >"$out" 2>/dev/null &
    program=$!
    window=$(wait_for_window "$title")
    [[ -n $window ]] || fail "no window \"$title\"; the program wrote: $(output_of "$out")"
}

# Runs the demo through the command in $@ to its window, closes it through the window manager and
# checks the status and the log.
run_demo_to_a_clean_close() {
    start_until_window "$main_window" "$@"
    wmctrl -F -c "$main_window"
    wait_for_exit $program
    [[ $status -eq 0 ]] || fail "exit status $status, not 0"
    [[ $(output_of "$out") == $'Starting\nSet mode Balanced: ok' ]] ||
        fail "output: $(output_of "$out")"
    echo "PASS: window \"$main_window\", \"Set mode Balanced: ok\", exit status 0"
}

demo() {
    run_demo_to_a_clean_close "$@"
}

product() {
    start_until_window "Oh-oh" "$@"
    local box=$window
    kill -0 $program 2>/dev/null || fail "the program did not wait for the user"
    local text
    text=$(copied_text_of "$box" "AWCC WMI class not found in the system.")
    [[ $text == *"AWCC WMI class not found in the system."* ]] || fail "box text: $text"
    xdotool windowactivate --sync "$box" key Return
    wait_for_exit $program
    [[ $status -eq 1 ]] || fail "exit status $status, not 1"
    local log
    log=$(output_of "$out")
    [[ $log == Starting$'\n'*0x80041002* ]] || fail "output: $log"
    echo "PASS: \"Oh-oh\" with \"AWCC WMI class not found in the system.\", exit status 1"
}

package() {
    (cd "$1" && cpack -G ZIP >/dev/null) || fail "cpack failed"
    local zip
    zip=$(find "$1" -maxdepth 1 -name 'Quorvent-*-win64.zip' | head -1)
    [[ -n $zip ]] || fail "no ZIP in $1"
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    (cd "$unpacked" && unzip -q "$zip")
    local demo_exe
    demo_exe=$(find "$unpacked" -name quorvent-demo.exe | head -1)
    [[ -n $demo_exe ]] || fail "no quorvent-demo.exe in $1"
    unset WINEPATH
    run_demo_to_a_clean_close wine "$demo_exe"
}

# NSIS takes the folder as the last argument and unquoted: it must have no space.
install_folder='C:\Quorvent-test'
uninstall_keys='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
start_menu_folder='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Quorvent'

# Makes the build $1's ZIP and installer in the folder $2, named then by $zip and $setup.
make_zip_and_installer() {
    (cd "$1" && cpack -G "ZIP;NSIS" -B "$2" >"$2/cpack.log" 2>&1) ||
        fail "cpack failed: $(tail -20 "$2/cpack.log")"
    zip=$(find "$2" -maxdepth 1 -name 'Quorvent-*-win64.zip' | head -1)
    setup=$(find "$2" -maxdepth 1 -name 'Quorvent-*-win64.exe' | head -1)
    [[ -n $zip ]] || fail "cpack made no ZIP"
    [[ -n $setup ]] || fail "cpack made no installer"
}

# The text value $2 of the registry key $1, empty when there is none.
registry_value() {
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p" || true
}

# The installed folder $1 holds what the ZIP unpacked in $2 holds, byte for byte, and the
# uninstaller, which only the installer brings.
check_installed_files() {
    [[ -d $1 ]] || fail "the installer made no $install_folder"
    local file
    for file in quorvent-demo.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
        Uninstall.exe; do
        [[ -f $1/$file ]] || fail "no $file in $install_folder"
    done
    local difference
    difference=$(diff -r --exclude=Uninstall.exe "$2" "$1") ||
        fail "the installed files differ from the ZIP's: $difference"
}

# A shortcut keeps its program's full path as plain text among its binary fields.
check_shortcut() {
    local shortcut="$1/$2.lnk" program="$install_folder\\$3"
    [[ -f $shortcut ]] || fail "no Start menu entry \"$2\""
    grep -qaF "$program" "$shortcut" || fail "the Start menu entry \"$2\" does not start $program"
}

check_registered() {
    local name command icon
    name=$(registry_value "$1" DisplayName)
    [[ $name == Quorvent ]] || fail "the name under $1 is \"$name\", not \"Quorvent\""
    command=$(registry_value "$1" UninstallString)
    [[ $command == "\"$install_folder\\Uninstall.exe\"" ]] ||
        fail "the uninstall command under $1 is \"$command\""
    icon=$(registry_value "$1" DisplayIcon)
    [[ $icon == "$install_folder\\quorvent.exe" ]] || fail "the icon under $1 is \"$icon\""
}

# Runs the uninstaller as "Apps & features" does, by the command of the entry $1. It hands over
# to a copy of itself outside the folder and returns at once, so it has finished only when every
# program of the prefix has.
uninstall() {
    local command
    command=$(registry_value "$1" UninstallString)
    wine "${command//\"/}" /S || fail "the uninstaller did not start: status $?"
    timeout "$patience" wineserver -w || fail "the uninstaller did not end"
}

# The entry $1 is gone from "Apps & features", as reg, which answers, lists them.
check_unregistered() {
    local entries
    entries=$(wine reg query "$uninstall_keys" | tr -d '\r' | sed -n 's/^HKEY.*\\Uninstall\\//p') ||
        fail "reg could not list $uninstall_keys"
    ! grep -qxF "$1" <<<"$entries" || fail "the \"Apps & features\" entry $1 is left"
}

# The folder $1, which the user knows as $2, is gone; if not, what is left in it is named.
check_gone() {
    [[ ! -e $1 ]] || fail "left in $2: $(find "$1" -mindepth 1 -printf '%P ')"
}

installer() {
    local key="$uninstall_keys\\$2"
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    make_zip_and_installer "$1" "$scratch"
    (cd "$scratch" && unzip -q "$zip")
    unset WINEPATH
    local status=0
    timeout "$patience" wine "$setup" /S "/D=$install_folder" || status=$?
    ((status != 124)) || fail "the installer did not end in $patience s"
    ((status == 0)) || fail "the installer's exit status: $status"
    local folder start_menu
    folder=$(winepath -u "$install_folder")
    start_menu=$(winepath -u "$start_menu_folder")
    check_installed_files "$folder" "$scratch/$(basename "$zip" .zip)"
    check_shortcut "$start_menu" Quorvent quorvent.exe
    check_shortcut "$start_menu" "Quorvent demo" quorvent-demo.exe
    check_registered "$key"
    echo "PASS: the ZIP's files in $install_folder, the Start menu entries, the entry $key"
    run_demo_to_a_clean_close wine "$install_folder\\quorvent-demo.exe"
    uninstall "$key"
    check_gone "$folder" "$install_folder"
    check_gone "$start_menu" "the Start menu"
    check_unregistered "$2"
    echo "PASS: the uninstaller removed the files, the Start menu entries and the entry $key"
}

command=$1
shift
"$command" "$@"
