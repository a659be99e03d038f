# Sourced by the tests of the Windows program: an X server of its own (Xvfb) and a new Wine prefix
# whose desktop runs on it, for programs that open windows. Sets DISPLAY, WINEPREFIX and the
# variables Qt needs under Wine; `wine_desktop_stop` (run on exit) ends both.
#
# Wine passes on no variable beginning with QT_; WINEQT_X reaches the program as QT_X. Under Wine the
# window needs Qt Quick's software renderer: Wine's HLSL compiler cannot build Qt's Direct3D shaders.

wine_desktop_xvfb=""
wine_desktop_work=""

# wine_desktop_start WORK_FOLDER [DLL_FOLDER]: DLL_FOLDER (the SDK's, for programs of the build tree)
# goes on Wine's PATH; an installed program must do without.
wine_desktop_start() {
    wine_desktop_work=$1
    mkdir -p "$wine_desktop_work"
    # -displayfd: Xvfb takes a free display number and writes it once it accepts clients.
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$wine_desktop_work/display" 2>/dev/null &
    wine_desktop_xvfb=$!
    local i
    for ((i = 0; i < 100; ++i)); do
        [[ -s "$wine_desktop_work/display" ]] && break
        sleep 0.1
    done
    [[ -s "$wine_desktop_work/display" ]] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(cat "$wine_desktop_work/display")"
    wine_desktop_new_prefix
    if [[ -n "${2:-}" ]]; then
        export WINEPATH="$(winepath -w "$2")"
    fi
    export WINEQT_QUICK_BACKEND=software WINEQT_FORCE_STDERR_LOGGING=1
}

# A new prefix: its Credential Manager, settings, file types and named pipes are this run's alone.
# Its desktop must be started with DISPLAY set, or later windows fail to be created.
wine_desktop_new_prefix() {
    if [[ -n "${WINEPREFIX:-}" && "$WINEPREFIX" == "$wine_desktop_work"/* ]]; then
        wineserver -k 2>/dev/null || true
    fi
    export WINEPREFIX=$(mktemp -d "$wine_desktop_work/prefix.XXXX")
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i >/dev/null 2>&1 || { echo "wineboot failed in $WINEPREFIX" >&2; return 1; }
    # Wine presents itself as Windows 7 unless told otherwise; the tool is made for 10 and later.
    wine winecfg -v win10 >/dev/null 2>&1 || { echo "winecfg failed in $WINEPREFIX" >&2; return 1; }
}

# Ends only this run's own prefix: the one in WINEPREFIX before may be shared by other tests.
wine_desktop_stop() {
    if [[ -n "$wine_desktop_work" && "${WINEPREFIX:-}" == "$wine_desktop_work"/* ]]; then
        wineserver -k 2>/dev/null
    fi
    [[ -n "$wine_desktop_xvfb" ]] && kill "$wine_desktop_xvfb" 2>/dev/null
    return 0
}

# wine_desktop_shot FILE.png: a picture of the whole screen, as the X server has it.
wine_desktop_shot() {
    import -window root "$1" && echo "picture of the screen: $1"
}
