#!/usr/bin/env bash
# Builds the .deb into a temporary folder and checks its control data: the name the README
# installs it by, the shared libraries found by dpkg-shlibdeps and the Qt plugins that are
# loaded at run time rather than linked.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
debs=("$out"/tessarin_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no tessarin_*.deb in the cpack output"; ls "$out"; exit 1; }
info=$(dpkg-deb -I "${debs[0]}")
echo "$info"
depends=$(sed -n 's/^ Depends: //p' <<<"$info")

missing=()
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6sql6 libqt6svg6 \
  libwebp7 libxcb1 libxcb-xfixes0 libxcb-shm0 libc6 \
  qt6-qpa-plugins libqt6sql6-sqlite qt6-image-formats-plugins; do
  grep -Eq "(^|, )$package( \(|,|$)" <<<"$depends" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "FAIL: Depends lacks ${missing[*]}"
  exit 1
fi

# The package holds the same tree as `cmake --install`, under /usr.
contents=$(dpkg-deb -c "${debs[0]}")
grep -q " \./usr/bin/tessarin$" <<<"$contents" ||
  { echo "FAIL: the package has no /usr/bin/tessarin"; exit 1; }
echo "deb package: ok"
