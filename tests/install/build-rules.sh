#!/usr/bin/env bash
# Checks three rules of the build in $1 on copies in a temporary folder: the resource compiler
# gives the same output whatever time its files were last modified (a clone's checkout time),
# the layers' includes are held to the layering, and the copyright notice is not written when
# an embedded style sheet's licence cannot be read.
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

# The build's check of the layers' includes passes on the tree, and stops the build on each
# include that breaks the layering, planted in a copy; includes the layering allows pass.
stamp=$build/layers/includes.checked
command=$(cd "$build" && ninja -t commands "$stamp" | tail -n 1) ||
  { echo "FAIL: the build has no rule for $stamp"; exit 1; }
[[ "$command" == *check-includes.cmake* ]] ||
  { echo "FAIL: $stamp is not made by the include check: $command"; exit 1; }
cp -r "$source_dir/src" "$work/src"
command=${command//"-DSOURCE_DIR=$source_dir/src"/"-DSOURCE_DIR=$work/src"}
command=${command//"$stamp"/"$work/includes.checked"}
check_includes() { (cd "$build" && bash -c "$command") >"$work/includes.log" 2>&1; }
check_includes || { echo "FAIL: the include check refuses the tree:"; cat "$work/includes.log"; exit 1; }
[ -f "$work/includes.checked" ] || { echo "FAIL: the include check left no stamp"; exit 1; }
plant() {
  local file=$1 include=$2 said=$3
  cp "$work/src/$file" "$work/saved"
  printf '%s\n' "$include" >>"$work/src/$file"
  if check_includes; then
    echo "FAIL: the include check let $include through in src/$file"
    exit 1
  fi
  grep -qF "src/$file: $said" "$work/includes.log" ||
    { echo "FAIL: the refusal of $include in src/$file does not say \"$said\":"; cat "$work/includes.log"; exit 1; }
  cp "$work/saved" "$work/src/$file"
}
plant document/Device.cpp '#include "../app/AppContext.h"' '"../app/AppContext.h" reaches past'
plant app/AppContext.cpp '#include <document/../platform/ModelContainer.h>' \
  '<document/../platform/ModelContainer.h> reaches past'
plant document/Device.h '#include <QtWidgets/QWidget>' '<QtWidgets/QWidget> compiles without Qt Widgets'
plant shared/Panels.h '#include <QtWidgets/QLabel>' '<QtWidgets/QLabel> compiles without Qt Widgets'
plant document/Device.h '#include <QWidget>' \
  '<QWidget> is a Qt Widgets header, and the document layer does not link'
plant highlight/HighlightTokens.cpp '#include <qlabel.h>' \
  '<qlabel.h> is a Qt Widgets header, and the highlight layer does not link'
plant document/Device.cpp '#include <QtWidgets>' '<QtWidgets> is a Qt Widgets header'
# However the path spells it, and after an include whose comment opens a bracket.
plant shared/Panels.h '#include <./QtWidgets/QLabel>' '<./QtWidgets/QLabel> compiles without Qt Widgets'
plant document/Device.h '#include <qt6/QtWidgets/QWidget>' \
  '<qt6/QtWidgets/QWidget> compiles without Qt Widgets'
plant document/Device.h '#include <.//QWidget>' '<.//QWidget> is a Qt Widgets header'
plant document/Device.h $'#include <array> // a[n\n#include <QWidget>' '<QWidget> is a Qt Widgets header'
printf '#include <QLabel>\n' >>"$work/src/canvas/ScaleCtrl.cpp"
printf '#include <QAction>\n#include <qundostack.h>\n#include <array> // a[n\n' >>"$work/src/document/Device.h"
check_includes ||
  { echo "FAIL: the include check refuses what the layering allows:"; cat "$work/includes.log"; exit 1; }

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
