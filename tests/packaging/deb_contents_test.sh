#!/usr/bin/env bash
# The Debian package as a user's system receives it: its control data, every file where the desktop
# looks for it, and each file valid by the tool the desktop itself uses to read it.
#   deb_contents_test.sh PACKAGE_DIR WORK_DIR SOURCE_DIR BUILD_DIR
set -euo pipefail
package_dir=$1
work=$2
source_dir=$3
build_dir=$4
app_id=de.halvren.DormeloDecoderTool
mime_type=application/x-dormelo-nocta

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

debs=("$package_dir"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one .deb in $package_dir" >&2; exit 1; }
deb=${debs[0]}
rm -rf "$work"
mkdir -p "$work"
root="$work/root"
dpkg-deb -x "$deb" "$root"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# Control data: the name, and a Depends line that dpkg-shlibdeps has filled (only it adds the C
# library) and that this system meets. Whether it names all that the program loads at run time is
# checked by deb_window_test.sh, on the running program.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dormelo-decoder-tool ] || fail "package name is '$(field Package)'"
depends=$(field Depends)
echo "Depends: $depends"
grep -qE '(^|, )libc6 \(>= ' <<<"$depends" || fail "Depends has no libraries from dpkg-shlibdeps"
dpkg-checkbuilddeps -d "$depends" /dev/null || fail "Depends is not met on this system"

# The files, each where the desktop looks for it, and nothing else.
expected=(
  ./usr/bin/dormelo-decoder-tool
  "./usr/share/applications/$app_id.desktop"
  "./usr/share/metainfo/$app_id.metainfo.xml"
  "./usr/share/mime/packages/$app_id.xml"
  ./usr/share/doc/dormelo-decoder-tool/copyright
  ./usr/share/doc/dormelo-decoder-tool/OFL.txt
)
for size in 48 64 128 256 512; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
  fail "package files differ from the expected list:"
  diff <(echo "$wanted") <(echo "$actual") >&2 || true
fi
listing=$(dpkg-deb -c "$deb")
grep -qE '^-rwxr-xr-x root/root .* \./usr/bin/dormelo-decoder-tool$' <<<"$listing" ||
  fail "the program is not an executable owned by root"

# Menu entry and metadata, by the desktop's own validators.
desktop="$root/usr/share/applications/$app_id.desktop"
report=$(desktop-file-validate "$desktop" 2>&1) || true
[ -z "$report" ] || fail "desktop-file-validate: $report"
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/appstream.log")"
grep -q "<release version=\"$(field Version)\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the AppStream release is not the package version $(field Version)"
# The entry starts the packaged program with the file, shows a packaged icon, and is the one the
# AppStream data launches.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line names no program of the package"
grep -qE ' %[fFuU]$' <<<"$exec_line" || fail "Exec=$exec_line does not pass the opened file"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/256x256/apps/$icon.png" ] || fail "Icon=$icon is not in the package"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" \
  "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "the AppStream data does not launch $(basename "$desktop")"

# The .nocta type and its handler, as the package triggers register them: the MIME database maps
# the glob to the type, and the desktop database names the entry as the type's handler.
cp -r "$root/usr/share/mime" "$work/mime"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || fail "update-mime-database: $(cat "$work/mime.log")"
grep -qx "50:$mime_type:\*\.nocta:cs" "$work/mime/globs2" || fail "*.nocta is not mapped to $mime_type"
cp -r "$root/usr/share/applications" "$work/applications"
update-desktop-database "$work/applications" >"$work/desktop.log" 2>&1 ||
  fail "update-desktop-database: $(cat "$work/desktop.log")"
grep -qx "$mime_type=$app_id.desktop;" "$work/applications/mimeinfo.cache" ||
  fail "the entry is not registered as the handler of $mime_type"

# Icons: PNG images of the size their folder names.
for size in 48 64 128 256 512; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ "$(identify -format '%m %wx%h' "$icon" 2>/dev/null)" = "PNG ${size}x${size}" ] ||
    fail "$icon is not a ${size}x${size} PNG"
done

# The program: stripped, every library found on this system, no search path of its own, and no
# path of the tree it was built from (so nothing there can be read at run time).
program="$root/usr/bin/dormelo-decoder-tool"
for tree in "$source_dir" "$build_dir"; do
  ! strings "$program" | grep -qF "$tree" || fail "the program names $tree: $(strings "$program" | grep -F "$tree" | head -3)"
done
file "$program" | grep -q 'stripped' && ! file "$program" | grep -q 'not stripped' || fail "the program is not stripped"
missing=$(ldd "$program" | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries not found: $missing"
if readelf -d "$program" | grep -qE 'R(UN)?PATH'; then
  fail "the program carries a library search path: $(readelf -d "$program" | grep -E 'R(UN)?PATH')"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package contents: all checks passed"
