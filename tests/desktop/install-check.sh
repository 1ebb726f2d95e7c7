#!/usr/bin/env bash
# install-check.sh BUILD_DIR SOURCE_DIR VERSION
# Installs the build into a temporary DESTDIR (default prefix), checks that every file of an
# installed Orvanta is there, validates the desktop entry, the metainfo and the MIME package
# with the desktop's own tools, and starts the installed program with a picture on the display
# of the test run (Xvfb): its window caption must name the picture.
set -uo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-install-check.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check_file() { [ -f "$1" ] || fail "missing $1"; }

dest=$work/dest
DESTDIR=$dest cmake --install "$build" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; exit 1; }
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
root=$dest$prefix
id=org.tamsorel.Orvanta

# The programs and plug-ins in one private folder, reached through links in bin/.
for f in orvanta orvanta-decode jasperlib.so; do check_file "$root/lib/orvanta/$f"; done
for p in orvanta orvanta-decode; do
  [ "$(readlink "$root/bin/$p")" = "../lib/orvanta/$p" ] || fail "bin/$p is not a link to ../lib/orvanta/$p"
  [ -x "$root/bin/$p" ] || fail "bin/$p does not lead to a program"
done
# Desktop files, icons, manual pages.
check_file "$root/share/applications/$id.desktop"
check_file "$root/share/metainfo/$id.metainfo.xml"
check_file "$root/share/mime/packages/$id.xml"
check_file "$root/share/icons/hicolor/scalable/apps/$id.svg"
for side in 16 22 24 32 48 64 128 256 512; do
  png=$root/share/icons/hicolor/${side}x${side}/apps/$id.png
  check_file "$png"
  [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${side}x${side}" ] || fail "$png is not $side x $side"
done
for page in orvanta orvanta-decode; do
  check_file "$root/share/man/man1/$page.1.gz"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done

# The desktop's validators.
desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 \
  || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
xmllint --noout "$root/share/mime/packages/$id.xml" "$root/share/metainfo/$id.metainfo.xml" || fail "xmllint"
grep -q "<release version=\"$version\"" "$root/share/metainfo/$id.metainfo.xml" \
  || fail "the metainfo has no release $version (the project version)"

# The entry: opens files (%F), sits in Graphics/Viewer, offers no second window of its own.
entry=$root/share/applications/$id.desktop
grep -qx 'Exec=orvanta %F' "$entry" || fail "Exec is not 'orvanta %F'"
grep -q '^Categories=.*Graphics;.*Viewer;' "$entry" || fail "Categories lack Graphics and Viewer"
grep -q '^Actions=' "$entry" && fail "the entry has actions (the running window takes every start)"
grep -qx 'Icon=org.tamsorel.Orvanta' "$entry" || fail "Icon is not the installed icon"

# Every MIME type of the entry is a type the database knows once the package is added: build a
# database of the system's definitions plus Orvanta's package and look each type up.
mime=$work/mime
mkdir -p "$mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$root/share/mime/packages/$id.xml" "$mime/packages/"
XDG_DATA_DIRS=$work update-mime-database "$mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log"; fail "update-mime-database"; }
[ -s "$work/mime.log" ] && { cat "$work/mime.log"; fail "update-mime-database complained"; }
types=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d')
[ "$(echo "$types" | wc -l)" -ge 20 ] || fail "MimeType lists only: $types"
# A type may be an alias here (image/heic is one of image/heif in Debian 12's database) and a
# type of its own in newer databases; either way the database resolves it.
for t in $types; do
  grep -qx "$t" "$mime/types" || grep -q "^$t " "$mime/aliases" || fail "MimeType $t is unknown to the MIME database"
done
# Orvanta's own globs are in the database.
for glob in '*.psp' '*.hips' '*.fax' '*.pdd' '*.bw'; do
  grep -q ":$glob\$" "$mime/globs2" || fail "no glob $glob in the MIME database"
done

# The installed tools run from their installed place: the decoder finds the JPEG 2000 plug-in
# beside itself, and --help/--version answer without a display.
out=$("$root/bin/orvanta-decode" "$source/samples/test-card.jp2" 2>&1)
[ "$out" = "640x480" ] || fail "installed orvanta-decode on a JPEG 2000 file: $out"
env -u DISPLAY "$root/bin/orvanta" --version | grep -qx "orvanta $version" || fail "orvanta --version"
env -u DISPLAY "$root/bin/orvanta" --help | grep -q '^Usage: orvanta' || fail "orvanta --help"

# The installed program with a picture, on the display of the test run.
if [ -z "${DISPLAY:-}" ]; then
  fail "no display to start the installed program on (run under xvfb-run)"
else
  home=$work/home
  mkdir -p "$home/config" "$home/data" "$home/runtime" "$home/tmp"
  chmod 700 "$home/runtime"
  picture=$work/holiday\ cat.jpg
  cp "$source/samples/cat.jpg" "$picture"
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime \
    TMPDIR=$home/tmp LIBGL_ALWAYS_SOFTWARE=1 "$root/bin/orvanta" "$picture" >"$work/run.log" 2>&1 &
  pid=$!
  shown=
  for _ in $(seq 1 120); do
    if xdotool search --pid "$pid" --name '^holiday cat\.jpg - Orvanta$' >/dev/null 2>&1; then shown=yes; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  [ -n "$shown" ] || { cat "$work/run.log"; fail "no window captioned 'holiday cat.jpg - Orvanta'"; }
  location=$(sed -n 's/.*\\v\\programlocation=//p' "$home/config/Tamsorel/Orvanta/registry.ini" 2>/dev/null | head -1)
  [ "$location" = "$(readlink -f "$root/lib/orvanta/orvanta")" ] || fail "ProgramLocation is '$location'"
  kill -TERM "$pid"
  wait "$pid"
  code=$?
  pid=
  [ "$code" -eq 0 ] || fail "the installed program ended with $code after SIGTERM"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "install check passed: $root"
