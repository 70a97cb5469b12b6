#!/usr/bin/env bash
# Builds the .deb into a temporary folder, with a umask that keeps everything private, and
# checks it as a distribution would: the name and version the README installs it by (with a
# Debian revision and its changelog), the same package when packed twice, the shared libraries
# found by dpkg-shlibdeps, the Qt release it was built against and the Qt plugins that are
# loaded at run time rather than linked, modes readable by everyone, the
# copyright notice and manual page, the hardening of the executable, and lintian's verdict
# when lintian is installed (scripts/setup-deps.sh installs it).
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(umask 077 && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1) ||
  { cat "$out/cpack.log"; exit 1; }
debs=("$out"/tessarin_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no tessarin_*.deb in the cpack output"; ls "$out"; exit 1; }
deb=${debs[0]}

# Packed again later by someone with another umask, the package is the same file: its members
# dated with the release (the changelog's date) unless SOURCE_DATE_EPOCH says otherwise, and
# the archive's three members owned by root with mode 0644, as dpkg-deb writes them (CPack
# gives them the modes its temporary files get under the packer's umask).
sleep 1
(umask 002 && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out/again" >"$out/cpack.log" 2>&1) ||
  { cat "$out/cpack.log"; exit 1; }
cmp "$deb" "$out/again/$(basename "$deb")" ||
  { echo "FAIL: two packages of the same build differ"; exit 1; }
members=$(ar tv "$deb")
[ "$(awk '$1 == "rw-r--r--" && $2 == "0/0" { print $NF }' <<<"$members" | tr '\n' ' ')" = \
  "debian-binary control.tar.gz data.tar.gz " ] ||
  { echo "FAIL: the archive's members are not debian-binary, control.tar.gz and data.tar.gz," \
    "owned by root with mode 0644:"; echo "$members"; exit 1; }
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$source_dir/data/changelog.Debian" -S Timestamp)}
dated=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{ print $4 " " $5 }' | sort -u)
[ "$dated" = "$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" ] ||
  { echo "FAIL: the package's files are dated $dated, not @$epoch"; exit 1; }
rm -rf "$out/again"

info=$(dpkg-deb -I "$deb")
echo "$info"
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
version=$(dpkg-deb -f "$deb" Version)

missing=()
# The app uses Qt's public interface only: the package runs on any later Qt 6 the
# distribution brings, so it names no one Qt release.
if grep -q "qt6-base-abi" <<<"$depends"; then
  echo "FAIL: Depends ties the package to one Qt release"
  exit 1
fi
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6sql6 libqt6svg6 \
  libwebp7 libxcb1 libxcb-xfixes0 libxcb-shm0 libc6 \
  libqt6sql6-sqlite qt6-image-formats-plugins; do
  grep -Eq "(^|, )$package( \(|,|$)" <<<"$depends" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "FAIL: Depends lacks ${missing[*]}"
  exit 1
fi
# On Debian 12 the X11 platform plugin is part of libqt6gui6; qt6-qpa-plugins holds others.
if grep -Eq "(^|, )qt6-qpa-plugins( \(|,|$)" <<<"$depends"; then
  echo "FAIL: Depends names qt6-qpa-plugins, which the app does not use"
  exit 1
fi
[[ "$version" =~ ^[0-9.]+-[0-9]+$ ]] ||
  { echo "FAIL: version $version has no Debian revision"; exit 1; }

# The package holds the same tree as `cmake --install`, under /usr, readable by everyone.
contents=$(dpkg-deb -c "$deb")
grep -q " \./usr/bin/tessarin$" <<<"$contents" ||
  { echo "FAIL: the package has no /usr/bin/tessarin"; exit 1; }
check_modes "$(awk '{ print $1 " " substr($0, index($0, "./")) }' <<<"$contents" | sed 's| \./| |; s|/$||')" \
  usr/bin/tessarin
if awk '$2 != "root/root"' <<<"$contents" | grep -q .; then
  echo "FAIL: files not owned by root:"
  awk '$2 != "root/root"' <<<"$contents"
  exit 1
fi

tree=$out/tree
dpkg-deb -x "$deb" "$tree"
check_copyright "$tree/usr" "$build"
check_manual "$tree/usr"
changelog=$tree/usr/share/doc/tessarin/changelog.Debian.gz
[ -f "$changelog" ] || { echo "FAIL: no changelog.Debian.gz"; exit 1; }
top=$(zcat "$changelog" | head -n 1)
[[ "$top" == "tessarin ($version) "* ]] ||
  { echo "FAIL: the changelog starts with '$top', not version $version"; exit 1; }

if command -v hardening-check >/dev/null; then
  binary=$tree/usr/bin/tessarin
  # Fortify replaces a C library call by its checked form only where the compiler knows the
  # buffer's size. When the executable has at least one checked call, hardening-check judges
  # fortify itself. When it has none it reports "only unprotected functions"; like lintian,
  # accept that when the unchecked calls are only memcpy, memmove and memset (sizes known at
  # run time): any other call that has a checked form would show fortify missing from the build.
  # Control-flow enforcement is not asked for: Debian 12's C library start files are not
  # marked for it, so no executable linked on Debian 12 can be.
  if ! hardening-check --nocfprotection "$binary"; then
    hardening-check --nofortify --nocfprotection "$binary"
    unchecked=$(comm -12 \
      <(hardening-check --find-libc-functions "$binary" | sed -n "s/^ *'\([^']*\)'.*/\1/p" | sort -u) \
      <(nm -D --undefined-only "$binary" | awk '{ print $2 }' | sed 's/@.*//' | sort -u) |
      grep -vxE 'memcpy|memmove|memset' || true)
    [ -z "$unchecked" ] ||
      { echo "FAIL: calls the C library without fortify: $unchecked"; exit 1; }
  fi
else
  echo "SKIP: hardening-check is not installed (scripts/setup-deps.sh installs devscripts)"
fi

if command -v lintian >/dev/null; then
  # Errors and warnings fail; informational tags are shown only.
  report=$(lintian --no-cfg --display-info "$deb" 2>&1) || true
  echo "$report"
  if grep -Eq "^[EW]: " <<<"$report"; then
    echo "FAIL: lintian reports errors or warnings"
    exit 1
  fi
else
  echo "SKIP: lintian is not installed (scripts/setup-deps.sh installs it)"
fi
echo "deb package: ok"
