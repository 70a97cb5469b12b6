#!/usr/bin/env bash
# Checks two rules of the build in $1 on copies in a temporary folder: the resource compiler
# gives the same output whatever time its files were last modified (a clone's checkout time),
# and the copyright notice is not written when an embedded style sheet's licence cannot be
# read.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The build's own command for one resource file, run on a copy of its files.
[ -f "$build/build.ninja" ] || { echo "SKIP: $build was not generated for Ninja"; exit 0; }
output=$build/tessarin_backgrounds_resources/qrc_canvasctl.cpp
command=$(cd "$build" && ninja -t commands "$output" | tail -n 1) ||
  { echo "FAIL: the build has no rule for $output"; exit 1; }
[[ "$command" == *SOURCE_DATE_EPOCH=* ]] ||
  { echo "FAIL: the resource compiler runs without SOURCE_DATE_EPOCH: $command"; exit 1; }
cp -r "$source_dir/src/resources/canvasctl.qrc" "$source_dir/src/resources/canvasctl" "$work/"
command=${command//"$source_dir/src/resources/canvasctl.qrc"/"$work/canvasctl.qrc"}
command=${command//"$output"/"$work/out.cpp"}
compile() {
  find "$work/canvasctl" "$work/canvasctl.qrc" -exec touch -d "$1" {} +
  (cd "$build" && env -u SOURCE_DATE_EPOCH bash -c "$command")
  cp "$work/out.cpp" "$work/out-$2.cpp"
}
compile "2001-02-03 04:05:06" first
compile "2024-05-06 07:08:09" second
cmp "$work/out-first.cpp" "$work/out-second.cpp" ||
  { echo "FAIL: the compiled resources change with their files' times"; exit 1; }
# Without the date the same files give different outputs: the comparison above can see it.
rcc=$(sed 's/.* SOURCE_DATE_EPOCH=[0-9]* \([^ ]*\) .*/\1/' <<<"$command")
(cd "$work" && "$rcc" --name canvasctl canvasctl.qrc >plain-first.cpp &&
  touch -d "2001-02-03 04:05:06" canvasctl/* && "$rcc" --name canvasctl canvasctl.qrc >plain-second.cpp)
if cmp -s "$work/plain-first.cpp" "$work/plain-second.cpp"; then
  echo "FAIL: rcc stores no file times here; the check above proves nothing"
  exit 1
fi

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
