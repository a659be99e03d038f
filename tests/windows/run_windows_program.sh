#!/usr/bin/env bash
# Runs windows_program.exe under Wine in an X server of its own (Xvfb) and a new Wine prefix, and
# takes a picture of the screen whenever the program asks for one (a file in the requests folder).
# Usage: run_windows_program.sh windows_program.exe SDK_DLL_FOLDER SCREENSHOT_FOLDER
#
# Under Wine the window needs Qt Quick's software renderer: Wine's HLSL compiler cannot build Qt's
# Direct3D shaders. Wine passes on no variable beginning with QT_; WINEQT_X reaches the program as QT_X.
set -euo pipefail

program=${1:?usage: run_windows_program.sh PROGRAM.exe SDK_DLL_FOLDER SCREENSHOT_FOLDER}
dlls=${2:?}
shots=${3:?}
mkdir -p "$shots"
work=$(mktemp -d)
xvfb=""
cleanup() {
    WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: Xvfb takes a free display number and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for ((i = 0; i < 100; ++i)); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

# A prefix of its own: its Credential Manager, settings and named pipes are this run's alone. Its
# desktop must be started with DISPLAY set, or later windows fail to be created.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
export WINEPATH="$(winepath -w "$dlls")"
export WINEQT_QUICK_BACKEND=software WINEQT_FORCE_STDERR_LOGGING=1
mkdir "$work/requests"
export DORMELO_SCREEN_SHOT_REQUESTS="$(winepath -w "$work/requests")"

wine "$program" &
run=$!
while kill -0 "$run" 2>/dev/null; do
    for request in "$work"/requests/*; do
        [[ -e "$request" ]] || continue
        import -window root "$shots/$(basename "$request").png"
        echo "picture of the screen: $shots/$(basename "$request").png"
        rm -f "$request"
    done
    sleep 0.2
done
wait "$run"
