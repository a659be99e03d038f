#!/usr/bin/env bash
# Runs windows_program.exe under Wine on a desktop of its own (wine_desktop.sh) and takes a picture
# of the screen whenever the program asks for one (a file in the requests folder).
# Usage: run_windows_program.sh windows_program.exe SDK_DLL_FOLDER SCREENSHOT_FOLDER
#
# Wine now and then does not end a process after main() has returned. A run that printed its
# passing summary and has not ended $DORMELO_WINE_EXIT_GRACE seconds later (default 20) is ended and
# made again in a new prefix, at most twice; it passes only when a run ends by itself. Each such
# hang is added as a line to $DORMELO_WINE_HANG_LOG, if set.
set -euo pipefail

program=${1:?usage: run_windows_program.sh PROGRAM.exe SDK_DLL_FOLDER SCREENSHOT_FOLDER}
shots=${3:?}
grace=${DORMELO_WINE_EXIT_GRACE:-20}
mkdir -p "$shots"
work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/wine_desktop.sh"
trap 'wine_desktop_stop; rm -rf "$work"' EXIT
wine_desktop_start "$work" "${2:?}"
mkdir "$work/requests"
export DORMELO_SCREEN_SHOT_REQUESTS="$(winepath -w "$work/requests")"

for attempt in 1 2 3; do
    if ((attempt > 1)); then
        wine_desktop_new_prefix
    fi
    : >"$work/output"
    wine "$program" >"$work/output" 2>&1 &
    run=$!
    tail -n +1 -f --pid="$run" "$work/output" &
    follower=$!
    passed_at=""
    while kill -0 "$run" 2>/dev/null; do
        for request in "$work"/requests/*; do
            [[ -e "$request" ]] || continue
            wine_desktop_shot "$shots/$(basename "$request").png"
            rm -f "$request"
        done
        if [[ -z "$passed_at" ]] && grep -q '^\[  PASSED  \]' "$work/output"; then
            passed_at=$SECONDS
        fi
        [[ -n "$passed_at" ]] && ((SECONDS - passed_at > grace)) && break
        sleep 0.2
    done
    if ! kill -0 "$run" 2>/dev/null; then
        code=0
        wait "$run" || code=$?
        wait "$follower" || true
        exit "$code"
    fi
    echo "run_windows_program: $(basename "$program") did not exit after passing (run $attempt); ended" >&2
    # Counted with the hangs of the other test programs (scripts/wine-run).
    [[ -n "${DORMELO_WINE_HANG_LOG:-}" ]] && basename "$program" >>"$DORMELO_WINE_HANG_LOG"
    wineserver -k 2>/dev/null || true
    wait "$run" || true
done
echo "run_windows_program: $(basename "$program") hung at exit three times" >&2
exit 1
