#!/usr/bin/env bash
# The program from the unpacked package opens its window on an X server (Xvfb), started as a
# desktop starts it: from a folder far from any build tree, with no Qt or library search paths, so
# that everything it needs must come from itself and the packages it depends on.
#   deb_window_test.sh PACKAGE_DIR WORK_DIR
set -euo pipefail

title="Dormelo Decoder Tool"

# Runs inside xvfb-run: start the program, wait for its window, look at it, end it.
if [ "${1:-}" = --inside ]; then
  program=$2
  work=$3
  log="$work/program.log"
  "$program" >"$log" 2>&1 &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended early:" >&2; cat "$log" >&2; exit 1; }
    xwininfo -name "$title" 2>/dev/null | grep -q 'Map State: IsViewable' && break
    sleep 0.5
  done
  info=$(xwininfo -name "$title" 2>&1) || { echo "FAIL: no window named '$title':" >&2; cat "$log" >&2; exit 1; }
  grep -q 'Map State: IsViewable' <<<"$info" || { echo "FAIL: the window is not shown: $info" >&2; exit 1; }
  # A moment later it is still there, waiting for the physician.
  sleep 2
  kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended after opening its window:" >&2; cat "$log" >&2; exit 1; }
  # The libraries and translation catalogues it has mapped by now, for the check of its dependencies.
  awk '$6 ~ /\.(so|qm)/ {print $6}' "/proc/$pid/maps" | sort -u >"$work/loaded.txt"
  width=$(sed -n 's/^ *Width: //p' <<<"$info")
  height=$(sed -n 's/^ *Height: //p' <<<"$info")
  echo "window: ${width}x${height}"
  # Drawn, not blank: a QML page that failed to load leaves one flat colour.
  import -window "$(sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$info")" "$work/window.png"
  colours=$(convert "$work/window.png" -format '%k' info:)
  echo "screenshot: $work/window.png, $colours colours"
  [ "$colours" -gt 16 ] || { echo "FAIL: the window shows nothing ($colours colours)" >&2; exit 1; }
  grep -qx 'args: 0' "$log" || { echo "FAIL: no start-up line 'args: 0':" >&2; cat "$log" >&2; exit 1; }
  if grep -q '\.qml:' "$log"; then
    echo "FAIL: QML reported errors:" >&2
    cat "$log" >&2
    exit 1
  fi
  exit 0
fi

self=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")
package_dir=$(cd "$1" && pwd)
work=$(realpath -m "$2")
debs=("$package_dir"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one .deb in $package_dir" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/home" "$work/runtime" "$work/data" "$work/config" "$work/cache"
chmod 700 "$work/runtime"
dpkg-deb -x "${debs[0]}" "$work/root"

cd "$work"
# The session bus (with the tests' keyring) is kept, as a desktop session has one.
env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
  XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
  QT_QPA_PLATFORM=xcb ${DBUS_SESSION_BUS_ADDRESS:+DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS} \
  xvfb-run -a -s "-screen 0 1280x900x24" \
  bash "$self" --inside \
  "$work/root/usr/bin/dormelo-decoder-tool" "$work"

# Everything the program loaded comes from a package that its Depends line brings in, directly or
# through their own dependencies. This covers what dpkg-shlibdeps cannot see: QML modules, Qt's
# plugins, libraries opened at run time and Qt's German catalogues.
own=$(dpkg-deb -f "${debs[0]}" Depends | sed -E 's/\([^)]*\)//g; s/[,|]/ /g')
# Alternatives and versions aside, every installed package named on a Depends line is followed.
dpkg-query -W -f='${Package}\t${Depends}, ${Pre-Depends}\n' | awk -F'\t' -v start="$own" '
  { depends[$1] = $2 }
  END {
    n = split(start, queue, " ")
    while (n > 0) {
      package = queue[n--]
      if (package in seen) continue
      seen[package] = 1
      print package
      line = depends[package]
      gsub(/\([^)]*\)|:any/, "", line)
      gsub(/[,|]/, " ", line)
      count = split(line, names, " ")
      for (i = 1; i <= count; i++) if (!(names[i] in seen)) queue[++n] = names[i]
    }
  }' | sort -u >"$work/allowed.txt"
# Qt's X11 plugin loads Xcursor (and with it Xrender) for cursor themes when they are there; it
# works without them, so they are no dependency.
optional="libxcursor1 libxrender1"
files=$(grep -E '^/(usr/)?(lib|share)/' "$work/loaded.txt")
# Files of merged /usr are registered by dpkg under /lib: every file is asked for in both forms.
{ echo "$files"; sed -n 's#^/usr/lib/#/lib/#p' <<<"$files"; } | xargs -r dpkg -S 2>/dev/null \
  >"$work/owners-by-file.txt" || true
failed=0
unowned=$(comm -23 <(sort -u <<<"$files") \
  <(sed -E 's/^[^:]*(:[a-z0-9]+)?: //; s#^/lib/#/usr/lib/#' "$work/owners-by-file.txt" | sort -u))
for file in $unowned; do
  echo "FAIL: the program loaded $file, which no package owns" >&2
  failed=1
done
cut -d: -f1 "$work/owners-by-file.txt" | sort -u >"$work/owners.txt"
echo "loaded: $(wc -l <<<"$files") files from $(wc -l <"$work/owners.txt") packages"
for package in $(comm -23 "$work/owners.txt" <(tr ' ' '\n' <<<"$optional" | sort -u - "$work/allowed.txt")); do
  echo "FAIL: not brought in by Depends: $package ($(grep "^$package[:,]" "$work/owners-by-file.txt" |
    cut -d' ' -f2- | tr '\n' ' '))" >&2
  failed=1
done
[ "$failed" -eq 0 ] || exit 1
echo "window test: passed"
