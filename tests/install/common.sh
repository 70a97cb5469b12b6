# Checks shared by install-tree.sh and deb-package.sh: what `cmake --install` and the .deb
# must both get right. Sourced; each check prints FAIL and exits on a fault.

# The checks read what readelf, hardening-check, lintian and dpkg print: in the C locale, so a
# user's language cannot change what they parse.
export LC_ALL=C

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The copyright notice under $1 reproduces the notice and conditions of the highlight.js
# that package-lock.json pins, and Tessarin's own terms as the About window states them; every
# style sheet the build in $2 embeds has the licence and holder its own header states.
check_copyright() {
  local file=$1/share/doc/tessarin/copyright build=$2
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
  # The highlighter ports highlight.js's matcher: its files are under highlight.js's licence,
  # by highlight.js's holders and ours.
  local highlighter holder
  highlighter=$(copyright_entries "$file" | grep "^src/highlight/\*|") ||
    { echo "FAIL: no Files paragraph names src/highlight/*"; exit 1; }
  [ "$(cut -d'|' -f2 <<<"$highlighter")" = BSD-3-Clause ] ||
    { echo "FAIL: src/highlight/* is not under BSD-3-Clause: $highlighter"; exit 1; }
  while IFS= read -r holder; do
    grep -qF "$holder" <<<"$highlighter" ||
      { echo "FAIL: src/highlight/* does not name $holder: $highlighter"; exit 1; }
  done < <(sed -n 's/^Copyright ([cC]) *\(.*[^.]\)\.*$/\1/p' "$source_dir/node_modules/highlight.js/LICENSE"
    echo "The Tessarin developers")
  check_embedded_terms "$file" "$build/generated/highlightjs.qrc"
}

# One line per file a Files paragraph names, "path|licence|holders", and one per stand-alone
# licence paragraph, "licence|name|lines of text".
copyright_entries() {
  awk '
    function flush() {
      if (nfiles) for (i = 1; i <= nfiles; i++) print files[i] "|" licence "|" holders
      else if (licence != "") print "licence|" licence "|" text
      nfiles = 0; licence = ""; holders = ""; text = 0; field = ""
    }
    /^$/ { flush(); next }
    /^[A-Za-z-]+:/ {
      field = substr($1, 1, length($1) - 1)
      value = substr($0, length($1) + 2)
      sub(/^ +/, "", value)
      if (field == "Files") nfiles = split(value, files, " ")
      else if (field == "License") licence = value
      else if (field == "Copyright") holders = value
      next
    }
    /^ / {
      if (field == "Files") { n = split($0, more, " "); for (i = 1; i <= n; i++) files[++nfiles] = more[i] }
      else if (field == "Copyright") holders = holders " / " substr($0, 2)
      else if (field == "License") text++
    }
    END { flush() }' "$1"
}

# The terms in the copyright file $1 of each style sheet the resource file $2 embeds, against
# what the sheet's own header (its first comment) states.
check_embedded_terms() {
  local file=$1 qrc=$2 entries sheets sheet path entry licence holders header said want author
  [ -f "$qrc" ] || { echo "FAIL: no $qrc"; exit 1; }
  entries=$(copyright_entries "$file")
  sheets=$(sed -n 's|.*>\(/.*/styles/.*\.css\)<.*|\1|p' "$qrc")
  [ "$(wc -l <<<"$sheets")" -ge 50 ] || { echo "FAIL: $qrc embeds few style sheets"; exit 1; }
  while IFS= read -r sheet; do
    path=${sheet#"$source_dir"/}
    entry=$(grep -F "$path|" <<<"$entries" | tail -n 1) ||
      { echo "FAIL: no Files paragraph names $path"; exit 1; }
    licence=$(cut -d'|' -f2 <<<"$entry")
    holders=$(cut -d'|' -f3- <<<"$entry")
    header=$(awk '/\/\*/ { inside = 1 } inside { print } inside && /\*\// { exit }' "$sheet")
    said=$(sed -n 's/^[ *]*License: *//p' <<<"$header" | head -n 1)
    case $said in
      "Creative Commons Attribution-ShareAlike 4.0 "*) want=CC-BY-SA-4.0 ;;
      MIT | "~ MIT (or more permissive)"*) want=MIT ;;
      "" | "see project LICENSE") want=BSD-3-Clause ;;
      *) echo "FAIL: the test does not know the licence of $path: $said"; exit 1 ;;
    esac
    [ "$licence" = "$want" ] ||
      { echo "FAIL: $path is $licence in the copyright file; its header says \"$said\""; exit 1; }
    author=$(sed -n 's/^[ *]*Author: *\((c) *\)\{0,1\}//p' <<<"$header" | head -n 1)
    [ -z "$author" ] || grep -qF "$author" <<<"$holders" ||
      { echo "FAIL: $path is by $author; the copyright file names $holders"; exit 1; }
  done <<<"$sheets"

  # The sheets whose terms differ from highlight.js's own.
  local expected
  for expected in kimbie-light.css:CC-BY-SA-4.0:"Jan T. Sott" kimbie-dark.css:CC-BY-SA-4.0:"Jan T. Sott" \
    stackoverflow-light.css:MIT:stackoverflow.com stackoverflow-dark.css:MIT:stackoverflow.com \
    base16/solarized-dark.css:MIT:"Ethan Schoonover" tokyo-night-dark.css:BSD-3-Clause:"Henri Vandersleyen"; do
    IFS=: read -r sheet want author <<<"$expected"
    grep -q "^node_modules/highlight.js/styles/$sheet|$want|.*$author" <<<"$entries" ||
      { echo "FAIL: $sheet is not $want by $author:"; grep "/$sheet|" <<<"$entries"; exit 1; }
  done

  # Every licence named has its text (or where Debian's copy is); the metadata is under the
  # licence the metainfo file states.
  for licence in $(cut -d'|' -f2 <<<"$entries" | sort -u); do
    [ "$licence" = proprietary ] && continue
    grep -Eq "^licence\|$licence\|[1-9]" <<<"$entries" ||
      { echo "FAIL: the copyright file has no text for $licence"; exit 1; }
  done
  grep -q "^ Attribution-ShareAlike 4.0 International Public License (\"Public$" "$file" ||
    { echo "FAIL: the copyright file lacks the CC-BY-SA-4.0 text"; exit 1; }
  grep -q "^ Permission is hereby granted, free of charge, to any person obtaining a copy$" "$file" ||
    { echo "FAIL: the copyright file lacks the MIT text"; exit 1; }
  local metadata
  metadata=$(sed -n 's|.*<metadata_license>\(.*\)</metadata_license>.*|\1|p' \
    "$source_dir/data/app.tessarin.tessarin.metainfo.xml")
  grep -q "^data/app.tessarin.tessarin.metainfo.xml|$metadata|" <<<"$entries" ||
    { echo "FAIL: the metainfo file is not $metadata in the copyright file"; exit 1; }
  # The licence the software centre shows names every licence of what is embedded.
  local project
  project=$(sed -n 's|.*<project_license>\(.*\)</project_license>.*|\1|p' \
    "$source_dir/data/app.tessarin.tessarin.metainfo.xml")
  for licence in $(grep -v "^data/app.tessarin.tessarin.metainfo.xml|" <<<"$entries" |
    grep -v "^licence|" | cut -d'|' -f2 | sort -u); do
    [ "$licence" = proprietary ] && licence=LicenseRef-proprietary
    [[ " $project " == *" $licence "* ]] ||
      { echo "FAIL: the metainfo's project_license \"$project\" lacks $licence"; exit 1; }
  done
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
