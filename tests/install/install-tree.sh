#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR under a prefix with a space and checks that
# exactly the application's files land there (no test, library or header), that the icons
# have their sizes, and that the menu entry and the metainfo pass their validators.
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix="/opt/tessarin test"

DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >/dev/null
cd "$root$prefix"

expected="bin/tessarin
share/applications/tessarin.desktop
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
for side in 16 22 24 32 48 64 128 256; do
  file "share/icons/hicolor/${side}x${side}/apps/tessarin.png" |
    grep -q "PNG image data, $side x $side," ||
    { echo "FAIL: the ${side}x${side} icon is not a $side px PNG"; exit 1; }
done
grep -q "<svg" share/icons/hicolor/scalable/apps/tessarin.svg

desktop-file-validate share/applications/tessarin.desktop
appstreamcli validate --no-net share/metainfo/app.tessarin.tessarin.metainfo.xml
echo "install tree: ok"
