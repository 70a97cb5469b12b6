#!/usr/bin/env bash
# Installs the build as the README does (stripped) into a temporary DESTDIR under a prefix
# with a space, with a umask that keeps everything private, and checks that exactly the
# application's files land there (no test, library or header) readable by everyone, that the
# icons have their sizes, that the menu entry and the metainfo pass their validators, and that
# the manual page and the copyright notice are there.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix="/opt/tessarin test"

(umask 077 && DESTDIR="$root" cmake --install "$build" --prefix "$prefix" --strip >/dev/null)
cd "$root$prefix"

expected="bin/tessarin
share/applications/tessarin.desktop
share/doc/tessarin/copyright
share/man/man1/tessarin.1.gz
share/metainfo/app.tessarin.tessarin.metainfo.xml
share/icons/hicolor/scalable/apps/tessarin.svg"
for side in 16 22 24 32 48 64 128 256; do
  expected+=$'\n'"share/icons/hicolor/${side}x${side}/apps/tessarin.png"
done
actual=$(find . -type f -o -type l | sed 's|^\./||' | sort)
if ! diff -u <(sort <<<"$expected") <(echo "$actual"); then
  echo "FAIL: the installed files differ from the application's (- expected, + installed)"
  exit 1
fi

[ -x bin/tessarin ] || { echo "FAIL: bin/tessarin is not executable"; exit 1; }
# Every folder the install made, from the prefix down, and every file.
check_modes "$(cd "$root" && find . -mindepth 1 -printf '%M %P\n')" "${prefix#/}/bin/tessarin"
file bin/tessarin | grep -q ", stripped$" || { echo "FAIL: --strip left bin/tessarin unstripped"; exit 1; }
if readelf -S bin/tessarin | grep -q " \.comment "; then
  echo "FAIL: bin/tessarin keeps its .comment section"
  exit 1
fi
for side in 16 22 24 32 48 64 128 256; do
  file "share/icons/hicolor/${side}x${side}/apps/tessarin.png" |
    grep -q "PNG image data, $side x $side," ||
    { echo "FAIL: the ${side}x${side} icon is not a $side px PNG"; exit 1; }
done
grep -q "<svg" share/icons/hicolor/scalable/apps/tessarin.svg

desktop-file-validate share/applications/tessarin.desktop
appstreamcli validate --no-net share/metainfo/app.tessarin.tessarin.metainfo.xml
check_copyright . "$build"
check_manual .
echo "install tree: ok"
