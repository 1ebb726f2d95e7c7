#!/usr/bin/env bash
# package-check.sh BUILD_DIR SOURCE_DIR VERSION
# Builds the Debian package from the build with scripts/package and reads it back: the file
# name, the control fields, the Depends computed from the libraries, every file an installed
# Orvanta needs, and the packaged decoder finding its plug-in beside itself.
set -uo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-package-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

arch=$(dpkg --print-architecture)
deb=$(ORVANTA_BUILD_DIR=$build ORVANTA_PACKAGE_NO_BUILD=1 "$source/scripts/package" "$work/out") || { echo "FAIL: scripts/package"; exit 1; }
[ "$deb" = "$work/out/orvanta_${version}_${arch}.deb" ] || fail "package is '$deb', not orvanta_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "FAIL: no package"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orvanta ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
dpkg-deb -I "$deb" >"$work/info.txt" || fail "dpkg-deb -I"
depends=$(field Depends)
# The codec and Qt libraries the programs link, as found by dpkg-shlibdeps.
for lib in libjpeg62-turbo libpng16-16 libtiff6 libgif7 libmagickcore-6.q16-6 libopenjp2-7 zlib1g \
           libqt6core6 libqt6gui6 libqt6widgets6 libqt6openglwidgets6 libqt6network6 qt6-qpa-plugins; do
  echo "$depends" | tr ',' '\n' | grep -q "^ *$lib\b" || fail "Depends lacks $lib: $depends"
done

dpkg-deb -c "$deb" >"$work/listing.txt" || fail "dpkg-deb -c"
awk '{print $6}' "$work/listing.txt" | sed 's|^\./|/|' >"$work/contents.txt"
for path in /usr/lib/orvanta/orvanta /usr/lib/orvanta/orvanta-decode /usr/lib/orvanta/jasperlib.so \
            /usr/bin/orvanta /usr/bin/orvanta-decode \
            /usr/share/applications/org.tamsorel.Orvanta.desktop \
            /usr/share/metainfo/org.tamsorel.Orvanta.metainfo.xml \
            /usr/share/mime/packages/org.tamsorel.Orvanta.xml \
            /usr/share/icons/hicolor/scalable/apps/org.tamsorel.Orvanta.svg \
            /usr/share/icons/hicolor/48x48/apps/org.tamsorel.Orvanta.png \
            /usr/share/icons/hicolor/256x256/apps/org.tamsorel.Orvanta.png \
            /usr/share/man/man1/orvanta.1.gz /usr/share/man/man1/orvanta-decode.1.gz \
            /usr/share/doc/orvanta/copyright; do
  grep -qx "$path" "$work/contents.txt" || fail "the package lacks $path"
done
grep -q ' \./usr/bin/orvanta -> \.\./lib/orvanta/orvanta$' "$work/listing.txt" || fail "/usr/bin/orvanta is not a link into /usr/lib/orvanta"
# No cache of the desktop databases: the system's triggers make those.
grep -Eq '/(mime\.cache|mimeinfo\.cache|icon-theme\.cache|globs2?)$' "$work/contents.txt" && fail "the package carries a database cache"

# The packaged (stripped) programs work from their unpacked place: the decoder loads the
# JPEG 2000 plug-in beside it.
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
out=$("$work/root/usr/bin/orvanta-decode" "$source/samples/test-card.jp2" 2>&1)
[ "$out" = "640x480" ] || fail "packaged orvanta-decode on a JPEG 2000 file: $out"

if [ "$failures" -gt 0 ]; then
  cat "$work/info.txt"
  echo "$failures check(s) failed"
  exit 1
fi
echo "package check passed: $(basename "$deb"), Depends: $depends"
