# highlight.js (installed from package-lock.json by scripts/setup-deps.sh) is only a build
# input: node exports its compiled grammars as data (scripts/export-highlight.js), embedded as a
# Qt resource with the style sheets of its themes, for the native engine in
# src/highlight/. Nothing of it is committed and nothing is fetched
# or evaluated at run time.

set(HLJS_DIR ${CMAKE_SOURCE_DIR}/node_modules/highlight.js)
if(NOT EXISTS ${HLJS_DIR}/lib/core.js)
  message(FATAL_ERROR
    "highlight.js is missing from ${CMAKE_SOURCE_DIR}/node_modules. "
    "Run `bash scripts/setup-deps.sh` (it installs the pinned version with `npm ci`), "
    "then configure again.")
endif()
find_program(NODE_EXECUTABLE NAMES node nodejs REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-16)
list(APPEND TESSARIN_EXTRA_LIBS PkgConfig::PCRE2)

# Grammar files, named as highlight.js names them (keep in step with the language table in
# src/highlight/SyntaxHighlighterEngine.cpp).
set(HLJS_GRAMMARS
  applescript arduino awk bash basic c cpp csharp clojure css dart delphi diff django
  dockerfile elixir elm erlang gherkin go gradle graphql haskell xml java javascript json
  julia kotlin latex less lisp lua makefile markdown mathematica matlab nix objectivec perl
  php php-template plaintext pgsql protobuf python python-repl r ruby rust scala scss shell
  sql swift ini typescript vbnet wasm yaml)

# Light and dark style sheets of every offered theme (see the theme table in
# src/highlight/SyntaxHighlighter.cpp).
set(HLJS_STYLES
  a11y-light a11y-dark atom-one-light atom-one-dark github github-dark gradient-light
  gradient-dark kimbie-light kimbie-dark panda-syntax-light panda-syntax-dark paraiso-light
  paraiso-dark stackoverflow-light stackoverflow-dark default dark tokyo-night-light
  tokyo-night-dark
  base16/classic-light base16/classic-dark base16/edge-light base16/edge-dark
  base16/google-light base16/google-dark base16/grayscale-light base16/grayscale-dark
  base16/harmonic16-light base16/harmonic16-dark base16/heetch-light base16/heetch-dark
  base16/horizon-light base16/horizon-dark base16/humanoid-light base16/humanoid-dark
  base16/ia-light base16/ia-dark base16/papercolor-light base16/papercolor-dark
  base16/silk-light base16/silk-dark base16/solar-flare-light base16/solar-flare
  base16/solarized-light base16/solarized-dark base16/summerfruit-light
  base16/summerfruit-dark base16/synth-midnight-terminal-light
  base16/synth-midnight-terminal-dark base16/unikitty-light base16/unikitty-dark)

set(_hljs_json ${CMAKE_BINARY_DIR}/generated/highlightjs-grammars.json)
add_custom_command(
  OUTPUT ${_hljs_json}
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/export-highlight.js
          ${CMAKE_SOURCE_DIR}/node_modules ${_hljs_json} ${HLJS_GRAMMARS}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/export-highlight.js ${HLJS_DIR}/package.json
  COMMENT "Exporting highlight.js grammars"
  VERBATIM)
list(APPEND TESSARIN_EXTRA_SOURCES ${_hljs_json})
set(_hljs_files "    <file alias=\"highlightjs/grammars.json\">${_hljs_json}</file>\n")
set(HLJS_STYLE_FILES)
foreach(style IN LISTS HLJS_STYLES)
  set(_file ${HLJS_DIR}/styles/${style}.css)
  if(NOT EXISTS ${_file})
    message(FATAL_ERROR "highlight.js style ${style} is missing; run `bash scripts/setup-deps.sh`.")
  endif()
  list(APPEND HLJS_STYLE_FILES ${_file})
  string(APPEND _hljs_files
    "    <file alias=\"highlightjs/styles/${style}.css\">${_file}</file>\n")
endforeach()

# The copyright notice reads the embedded files from this resource file.
set(HLJS_QRC ${CMAKE_BINARY_DIR}/generated/highlightjs.qrc)
file(CONFIGURE OUTPUT ${HLJS_QRC}
  CONTENT "<RCC>\n  <qresource prefix=\"/\">\n${_hljs_files}  </qresource>\n</RCC>\n")
list(APPEND TESSARIN_EXTRA_SOURCES ${HLJS_QRC})

# A new lock file or reinstalled package configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/package-lock.json ${HLJS_DIR}/package.json)
