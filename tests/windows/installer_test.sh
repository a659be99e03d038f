#!/usr/bin/env bash
# The installer under Wine, as a physician uses it: installed silently (for the current user, then
# for every user), the installed program started from its own folder (no library of the build on
# Wine's PATH), a container opened through the ".nocta" file type (which hands it to the running
# window), then uninstalled: the program's files, its file type and its uninstall entry are gone,
# the user's settings, key backups and keys are kept.
# Usage: installer_test.sh SETUP.exe SCREENSHOT_FOLDER
set -euo pipefail

setup=${1:?usage: installer_test.sh SETUP.exe SCREENSHOT_FOLDER}
shots=${2:?}
[[ -f "$setup" ]] || { echo "FAIL: no installer $setup" >&2; exit 1; }
mkdir -p "$shots"
work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/wine_desktop.sh"
program_pid=""
trap '[[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null; wine_desktop_stop; rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    [[ -f "$work/program.log" ]] && { echo "--- program's output:" >&2; cat "$work/program.log" >&2; }
    exit 1
}
# wait_for SECONDS COMMAND...: true once COMMAND succeeds.
wait_for() {
    local tenths=$(($1 * 10))
    shift
    for ((i = 0; i < tenths; ++i)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
has_key() { wine reg query "$1" >/dev/null 2>&1; }
windows_folder() { winepath -u "$(wine cmd /c "echo %$1%" | tr -d '\r')"; }

wine_desktop_start "$work"
settings="$(windows_folder APPDATA)/Halvren GmbH/Dormelo Decoder Tool"
uninstall_entry='Software\Microsoft\Windows\CurrentVersion\Uninstall\{0DD060D9-564B-4338-B784-68BB8A2F5A78}'
# Where Wine's Credential Manager keeps a generic credential.
credential='HKCU\Software\Wine\Credential Manager\Generic: Dormelo Decoder Tool/private_key'

# What the physician has already: settings, a key backup, a key in the Credential Manager.
mkdir -p "$settings"
echo '{"defaultExportPath": "C:\\Befunde"}' >"$settings/preferences.json"
echo 'Sicherung' >"$settings/Schlüssel.noctaKey"
wine reg add "$credential" /v Comment /d QtKeychain /f >/dev/null

# install_use_uninstall NAME FOLDER REGISTRY_ROOT [INSTALLER_OPTION]
install_use_uninstall() {
    local name=$1 installed=$2 root=$3
    local classes="$root\\Software\\Classes" uninstall_key="$root\\$uninstall_entry"
    local start=$SECONDS
    wine "$setup" /S ${4:-} || fail "$name: the silent installation ended with $?"
    echo "$name: installed in $((SECONDS - start)) s"
    [[ -f "$installed/dormelo-decoder-tool.exe" ]] || fail "$name: no program in $installed"
    [[ -f "$installed/uninstall.exe" ]] || fail "$name: no uninstaller in $installed"
    wine reg query "$classes\\.nocta" | grep -q 'HalvrenGmbH.DormeloDecoderTool.nocta' || fail "$name: no .nocta file type"
    has_key "$uninstall_key" || fail "$name: no uninstall entry"

    # The installed program, started from a folder of its own as the Start menu starts it.
    : >"$work/program.log"
    (cd "$work" && exec wine "$installed/dormelo-decoder-tool.exe" >"$work/program.log" 2>&1) &
    program_pid=$!
    # Windows programs end their lines with "\r\n".
    wait_for 60 grep -q $'^args: 0\r\\?$' "$work/program.log" || fail "$name: no start-up line 'args: 0'"

    # A double-click on a container: Windows starts the command the file type names, and the
    # program hands the path over to the running window and ends.
    local container="$work/Bericht Müller.nocta"
    : >"$container"
    if [[ "$root" == HKLM ]]; then
        timeout 60 wine start /unix "$container" || fail "$name: Windows did not open the container: $?"
    else
        # Wine's ShellExecute reads file types from HKEY_CLASSES_ROOT alone, which Wine does not
        # merge with the user's own (HKCU\Software\Classes, where a per-user installation registers
        # them): the command is taken from there and run as Windows runs it.
        local command
        command=$(wine reg query "$classes\\HalvrenGmbH.DormeloDecoderTool.nocta\\shell\\open\\command" /ve |
            sed -n 's/.*REG_SZ *//p' | tr -d '\r')
        [[ "$command" =~ ^\"([^\"]+)\"\ \"%1\"$ ]] || fail "$name: the file type's command is '$command'"
        [[ "$(winepath -u "${BASH_REMATCH[1]}")" == "$installed/dormelo-decoder-tool.exe" ]] ||
            fail "$name: the file type starts ${BASH_REMATCH[1]}"
        timeout 60 wine "${BASH_REMATCH[1]}" "$(winepath -w "$container")" || fail "$name: the second start ended with $?"
    fi
    wait_for 30 grep -q 'handed over: container' "$work/program.log" ||
        fail "$name: the container did not reach the running window through the file type"
    wine_desktop_shot "$shots/windows-installer-$name.png"
    # The window's QML loaded without a complaint: every QML module it imports was deployed.
    ! grep -E '\.qml:|Could not find the Qt platform plugin' "$work/program.log" ||
        fail "$name: the installed program misses a part"
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    program_pid=""

    # The uninstaller copies itself away and works from there: wait for the folder to go.
    wine "$installed/uninstall.exe" /S
    wait_for 60 test ! -e "$installed" || fail "$name: left behind: $(find "$installed" | head -20)"
    ! has_key "$classes\\HalvrenGmbH.DormeloDecoderTool.nocta" || fail "$name: the file type is still registered"
    ! has_key "$classes\\.nocta" || fail "$name: .nocta is still registered"
    ! has_key "$uninstall_key" || fail "$name: the uninstall entry is still there"
    [[ -f "$settings/preferences.json" && -f "$settings/Schlüssel.noctaKey" ]] ||
        fail "$name: the user's settings were removed"
    has_key "$credential" || fail "$name: the key in the Credential Manager was removed"
    echo "$name: installed, started, opened a container through its file type, uninstalled; the user's data stayed"
}

# A physician's own installation, without administrator rights, and one for every user of the machine
# (Wine's user may do that).
install_use_uninstall current-user "$(windows_folder LOCALAPPDATA)/Programs/Dormelo Decoder Tool" HKCU
install_use_uninstall all-users "$(windows_folder ProgramW6432)/Dormelo Decoder Tool" HKLM /ALLUSERS
