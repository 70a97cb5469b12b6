# Checks shared by install-tree.sh and deb-package.sh: what `cmake --install` and the .deb
# must both get right. Sourced; each check prints FAIL and exits on a fault.

# The checks read what readelf, hardening-check, lintian and dpkg print: in the C locale, so a
# user's language cannot change what they parse.
export LC_ALL=C

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The copyright notice under $1 reproduces the notice and conditions of the highlight.js
# that package-lock.json pins, and Tessarin's own terms as the About window states them.
check_copyright() {
  local file=$1/share/doc/tessarin/copyright
  [ -f "$file" ] || { echo "FAIL: no share/doc/tessarin/copyright"; exit 1; }
  local pinned
  pinned=$(node -p "require('$source_dir/package-lock.json').packages['node_modules/highlight.js'].version")
  grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$" "$file" ||
    { echo "FAIL: the copyright file is not in the machine-readable format"; exit 1; }
  grep -q "highlight.js $pinned\." "$file" ||
    { echo "FAIL: the copyright file does not name highlight.js $pinned"; cat "$file"; exit 1; }
  grep -q "^ Copyright © 2026 The Tessarin developers. All rights reserved.$" "$file" ||
    { echo "FAIL: the copyright file lacks Tessarin's own terms"; exit 1; }
  # Every line of the licence (the notice, the conditions, the disclaimer) is reproduced.
  local line missing=0
  while IFS= read -r line; do
    [[ "$line" =~ ^[[:space:]]*$ ]] && continue
    grep -qxF " $line" "$file" || { echo "FAIL: the copyright file lacks: $line"; missing=1; }
  done <"$source_dir/node_modules/highlight.js/LICENSE"
  [ "$missing" = 0 ] || exit 1
}

# The manual page under $1 is there and man reads it without a warning.
check_manual() {
  local page=$1/share/man/man1/tessarin.1.gz
  [ -f "$page" ] || { echo "FAIL: no share/man/man1/tessarin.1.gz"; exit 1; }
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "FAIL: man warns about the manual page:"; echo "$warnings"; exit 1; }
  zcat "$page" | grep -q "^\.SH FILES" || { echo "FAIL: the manual page has no FILES section"; exit 1; }
}

# Modes as `ls -l` prints them, one "MODE PATH" a line, for directories (0755), the
# executable (0755) and every other file (0644), whatever the umask of the one who built.
check_modes() {
  local listing=$1 executable=$2 bad
  bad=$(awk -v exe="$executable" '
    { path = substr($0, index($0, " ") + 1) }
    $1 ~ /^d/ && $1 != "drwxr-xr-x" { print; next }
    $1 ~ /^-/ && path == exe && $1 != "-rwxr-xr-x" { print; next }
    $1 ~ /^-/ && path != exe && $1 != "-rw-r--r--" { print }' <<<"$listing")
  [ -z "$bad" ] || { echo "FAIL: modes other than 0755 (folders, executable) or 0644:"; echo "$bad"; exit 1; }
}
