#!/usr/bin/env bash
# The Windows programs under Wine on a desktop of their own (tests/desktop-session.sh), as a user
# meets them:
#   wine-desktop.sh demo WINE_RUN DEMO_EXE         the demo shows its window and closes cleanly
#   wine-desktop.sh product WINE_RUN PRODUCT_EXE   without the vendor's class: "Oh-oh", status 1
#   wine-desktop.sh squatted-lock WINE_RUN PRODUCT_EXE HOLD_NAME_EXE
#                                                  with Global\quorvent made first by another
#                                                  program (HOLD_NAME_EXE) where the system has
#                                                  no private namespaces, as under Wine: the
#                                                  mutex is named in "Oh-oh" and on standard
#                                                  error, never as "already running"; status 1
#   wine-desktop.sh package BUILD_DIR              the build's CPack ZIP alone, with nothing on
#                                                  Wine's path, runs the demo
#   wine-desktop.sh installer BUILD_DIR KEY        the build's installer, run silently, puts the
#                                                  ZIP's files in the folder it is given, with
#                                                  Start menu entries and an "Apps & features"
#                                                  entry KEY; the demo runs from there alone;
#                                                  installed again over the running demo, it
#                                                  has the demo close (handing the laptop back)
#                                                  before it replaces its files; the uninstaller
#                                                  that entry names closes the demo too, removes
#                                                  it all and the program's logon tasks of every
#                                                  user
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

# Starts the command in $2... with its output in $out, its errors in $err and its process in
# $program, and waits for its window titled $1, whose id goes to $window.
start_until_window() {
    local title=$1
    shift
    out=$(mktemp)
    err=$(mktemp)
    "$@" >"$out" 2>"$err" &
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
    answer_oh_oh "AWCC WMI class not found in the system."
    local log
    log=$(output_of "$out")
    [[ $log == Starting$'\n'*0x80041002* ]] || fail "output: $log"
    echo "PASS: \"Oh-oh\" with \"AWCC WMI class not found in the system.\", exit status 1"
}

# Answers the "Oh-oh" box $window of the program $program, which must say $1, and checks that the
# program then ends with status 1.
answer_oh_oh() {
    local box=$window text
    kill -0 $program 2>/dev/null || fail "the program did not wait for the user"
    text=$(copied_text_of "$box" "$1")
    [[ $text == *"$1"* ]] || fail "box text: $text"
    xdotool windowactivate --sync "$box" key Return
    wait_for_exit $program
    [[ $status -eq 1 ]] || fail "exit status $status, not 1"
}

squatted_lock() {
    local run=$1 product=$2 hold_name=$3
    local scratch
    scratch=$(mktemp -d)
    mkfifo "$scratch/in"
    # HoldName keeps the mutex until its standard input, this shell's descriptor 4, closes.
    "$run" "$hold_name" mutex 'Global\quorvent' <"$scratch/in" >"$scratch/held" 2>&1 &
    exec 4>"$scratch/in"
    for _ in $(seq $((patience * 5))); do
        grep -q held "$scratch/held" && break
        sleep 0.2
    done
    grep -q held "$scratch/held" ||
        fail "HoldName did not take Global\quorvent: $(cat "$scratch/held")"
    start_until_window "Oh-oh" "$run" "$product"
    answer_oh_oh "Quorvent cannot tell whether another Quorvent controls this laptop."
    exec 4>&-
    local errors named
    errors=$(output_of "$err")
    named="Quorvent cannot tell whether another Quorvent controls this laptop: Global\quorvent is"
    named+=" a mutex that Quorvent did not make: it is owned by nobody, open to everyone (it has no"
    named+=" access list)"
    grep -qxF "$named" <<<"$errors" || fail "standard error: $errors"
    ! grep -q "already running" <<<"$errors" || fail "taken for a running Quorvent: $errors"
    rm -rf "$scratch"
    echo "PASS: \"Oh-oh\" naming Global\\quorvent as a mutex that Quorvent did not make, exit status 1"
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

# The logon tasks that the program registers, one per program and user, whichever user's; and
# another program's task, which is left alone.
logon_tasks=("Quorvent at logon (quorvent, $(id -un))" "Quorvent at logon (quorvent-demo, someone)")
other_task="Another program at logon"

# Registers the tasks named $@ as the program does, with the Task Scheduler.
register_logon_tasks() {
    local definition=$scratch/logon-task.xml name
    cat >"$definition" <<EOF
<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">
  <Triggers><LogonTrigger><Enabled>true</Enabled></LogonTrigger></Triggers>
  <Principals><Principal id="Author"><LogonType>InteractiveToken</LogonType>
    <RunLevel>HighestAvailable</RunLevel></Principal></Principals>
  <Actions Context="Author"><Exec><Command>"$install_folder\quorvent.exe"</Command>
    <Arguments>--tray</Arguments></Exec></Actions>
</Task>
EOF
    for name in "$@"; do
        wine schtasks /Create /TN "$name" /XML "$(winepath -w "$definition")" /F >/dev/null ||
            fail "schtasks could not register \"$name\""
    done
}

# Whether each task named $2... is "registered" or "gone", as $1 says. Wine's schtasks cannot list
# tasks; its Task Scheduler keeps each in a file of the task's name, as Windows does.
check_tasks() {
    local expected=$1 folder name
    shift
    folder=$(winepath -u 'C:\windows\system32\tasks')
    for name in "$@"; do
        if [[ $expected == registered ]]; then
            [[ -f $folder/$name ]] || fail "the task \"$name\" is gone"
        else
            [[ ! -e $folder/$name ]] || fail "the task \"$name\" is left"
        fi
    done
}

install_silently() {
    local status=0
    timeout "$patience" wine "$setup" /S "/D=$install_folder" || status=$?
    ((status != 124)) || fail "the installer did not end in $patience s"
    ((status == 0)) || fail "the installer's exit status: $status"
}

# Runs the command $2..., then writes to the file $1 when it ended; exits with its status.
note_end() {
    local file=$1 status=0
    shift
    "$@" || status=$?
    echo "$EPOCHREALTIME" >"$file"
    return $status
}

# Starts the installed demo up to its window; when it ends, the time goes to $scratch/demo-ended.
start_installed_demo() {
    rm -f "$scratch/demo-ended"
    start_until_window "$main_window" note_end "$scratch/demo-ended" \
        wine "$install_folder\\quorvent-demo.exe"
}

# The demo that start_installed_demo started was closed by $1 and handed the laptop back, its
# last line says.
check_demo_closed_by() {
    timeout 10 tail --pid=$program -f /dev/null || fail "$1 left the demo running"
    wait_for_exit $program
    [[ $status -eq 0 ]] || fail "the demo's exit status: $status"
    local last
    last=$(output_of "$err" | tail -1)
    [[ $last == "Asked to close by quorvent-close: the laptop was handed back to its firmware:"* ]] ||
        fail "the demo's last line: $last"
}

# The file $1 was written after the demo had ended.
check_written_after_the_demo() {
    local written ended
    written=$(stat -c %.9Z "$1")
    ended=$(cat "$scratch/demo-ended")
    awk -v written="$written" -v ended="$ended" 'BEGIN { exit !(written >= ended) }' ||
        fail "$1 was written at $written, before the demo ended at $ended"
}

installer() {
    local key="$uninstall_keys\\$2"
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    make_zip_and_installer "$1" "$scratch"
    (cd "$scratch" && unzip -q "$zip")
    unset WINEPATH
    local folder start_menu unpacked
    folder=$(winepath -u "$install_folder")
    start_menu=$(winepath -u "$start_menu_folder")
    unpacked="$scratch/$(basename "$zip" .zip)"
    install_silently
    check_installed_files "$folder" "$unpacked"
    check_shortcut "$start_menu" Quorvent quorvent.exe
    check_shortcut "$start_menu" "Quorvent demo" quorvent-demo.exe
    check_registered "$key"
    echo "PASS: the ZIP's files in $install_folder, the Start menu entries, the entry $key"
    run_demo_to_a_clean_close wine "$install_folder\\quorvent-demo.exe"

    register_logon_tasks "${logon_tasks[@]}" "$other_task"
    start_installed_demo
    install_silently
    check_demo_closed_by "the installer"
    check_written_after_the_demo "$folder/quorvent-demo.exe"
    check_installed_files "$folder" "$unpacked"
    check_tasks registered "${logon_tasks[@]}" "$other_task"
    echo "PASS: installed again over the running demo, which closed first and handed the laptop" \
        "back; the logon tasks kept"

    start_installed_demo
    uninstall "$key"
    check_demo_closed_by "the uninstaller"
    check_gone "$folder" "$install_folder"
    check_gone "$start_menu" "the Start menu"
    check_unregistered "$2"
    check_tasks gone "${logon_tasks[@]}"
    check_tasks registered "$other_task"
    echo "PASS: the uninstaller closed the running demo, which handed the laptop back, and removed" \
        "the files, the Start menu entries, the entry $key and the program's logon tasks"
}

command=${1//-/_}
shift
"$command" "$@"
