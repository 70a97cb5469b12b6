#!/usr/bin/env bash
# Checks a rule of the build in $1 on copies in a temporary folder: the copyright notice is not
# written when an embedded style sheet's licence cannot be read.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A style sheet whose licence the notice does not know stops the notice.
mkdir -p "$work/hljs/styles"
cp "$source_dir/node_modules/highlight.js/package.json" "$source_dir/node_modules/highlight.js/LICENSE" \
  "$work/hljs/"
printf '/*\n  Theme: Borrowed\n  Author: Someone\n  License: All rights reserved\n*/\n.hljs { color: red }\n' \
  >"$work/hljs/styles/borrowed.css"
printf '<RCC><qresource><file alias="highlightjs/styles/borrowed.css">%s</file></qresource></RCC>\n' \
  "$work/hljs/styles/borrowed.css" >"$work/styles.qrc"
if log=$(cmake -DTEMPLATE="$source_dir/data/copyright.in" -DHLJS_DIR="$work/hljs" \
  -DRESOURCES="$work/styles.qrc" -DSOURCE_DIR="$work" -DLICENSE_DIR="$source_dir/data/licenses" \
  -DMETAINFO="$source_dir/data/app.tessarin.tessarin.metainfo.xml" -DOUTPUT="$work/copyright" \
  -DTESSARIN_COPYRIGHT="Copyright © 2026 The Tessarin developers. All rights reserved." \
  -P "$source_dir/data/copyright.cmake" 2>&1); then
  echo "FAIL: the notice was written for a sheet under \"All rights reserved\""
  exit 1
fi
grep -q "hljs/styles/borrowed.css: cannot read its licence \"All rights reserved\"" <<<"$log" ||
  { echo "FAIL: the refusal does not name the sheet and its licence:"; echo "$log"; exit 1; }
[ ! -e "$work/copyright" ] || { echo "FAIL: a copyright file was written"; exit 1; }
echo "build rules: ok"
