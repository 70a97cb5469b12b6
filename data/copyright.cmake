# Writes the package's copyright file (machine-readable Debian format) from data/copyright.in
# and the highlight.js package the build embeds, so the notice names the version, holders
# and licence text of what is actually inside the executable.
#   cmake -DTEMPLATE=... -DHLJS_DIR=... -DOUTPUT=... -DTESSARIN_COPYRIGHT=... -P copyright.cmake
foreach(var TEMPLATE HLJS_DIR OUTPUT TESSARIN_COPYRIGHT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "copyright.cmake needs -D${var}=")
  endif()
endforeach()

file(READ ${HLJS_DIR}/package.json _package)
string(JSON HLJS_VERSION GET "${_package}" version)
string(JSON HLJS_LICENSE GET "${_package}" license)

# The notice and conditions verbatim, as a continuation field: every line indented, empty
# lines written as " .".
file(READ ${HLJS_DIR}/LICENSE _text)
string(REGEX MATCHALL "Copyright \\([cC]\\) [^\n]*" _holders "${_text}")
if(NOT _holders)
  message(FATAL_ERROR "${HLJS_DIR}/LICENSE names no copyright holder")
endif()
list(TRANSFORM _holders REPLACE "^Copyright \\([cC]\\) *" "")
list(TRANSFORM _holders REPLACE "\\.$" "")
list(JOIN _holders "\n " HLJS_COPYRIGHT)

string(REPLACE "\r" "" _text "${_text}")
string(REGEX REPLACE "\n+$" "" _text "${_text}")
string(REPLACE "\n" "\n " HLJS_LICENSE_TEXT " ${_text}")
# Blank lines become " ."; again until none is left, as neighbours share a newline.
set(_before "")
while(NOT _before STREQUAL HLJS_LICENSE_TEXT)
  set(_before "${HLJS_LICENSE_TEXT}")
  string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" HLJS_LICENSE_TEXT "${HLJS_LICENSE_TEXT}")
endwhile()

# "Copyright © 2026 The Tessarin developers. All rights reserved." gives the holder field.
string(REGEX REPLACE "^Copyright (©|\\(c\\)) *" "" TESSARIN_COPYRIGHT_HOLDER "${TESSARIN_COPYRIGHT}")
string(REGEX REPLACE "\\. All rights reserved\\.$" "" TESSARIN_COPYRIGHT_HOLDER
  "${TESSARIN_COPYRIGHT_HOLDER}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
