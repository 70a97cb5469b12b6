# Writes the package's copyright file (machine-readable Debian format) from data/copyright.in,
# the highlight.js package the build embeds and the resource file that embeds it, so the notice
# names the version, holders and licence text of what is actually inside the executable: every
# embedded style sheet gets the holder and licence its own header states.
#   cmake -DTEMPLATE=... -DHLJS_DIR=... -DRESOURCES=<qrc> -DSOURCE_DIR=... -DLICENSE_DIR=...
#         -DMETAINFO=... -DOUTPUT=... -DTESSARIN_COPYRIGHT=... -P copyright.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var TEMPLATE HLJS_DIR RESOURCES SOURCE_DIR LICENSE_DIR METAINFO OUTPUT TESSARIN_COPYRIGHT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "copyright.cmake needs -D${var}=")
  endif()
endforeach()

# What a style sheet's "License:" line says, as the short name of a licence; "PACKAGE" is
# highlight.js's own. A line that matches none of these stops the build: the notice cannot
# state a licence nobody has read.
set(_licence_lines
  "^MIT$" MIT
  "^~ MIT \\(or more permissive\\)" MIT
  "^Creative Commons Attribution-ShareAlike 4\\.0 " CC-BY-SA-4.0
  "^see project LICENSE$" PACKAGE)

# Text as a continuation field: every line indented, empty lines written as " ".
function(continuation text out)
  string(REPLACE "\r" "" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  # Blank lines become " ."; again until none is left, as neighbours share a newline.
  set(before "")
  while(NOT before STREQUAL text)
    set(before "${text}")
    string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" text "${text}")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${HLJS_DIR}/package.json _package)
string(JSON HLJS_VERSION GET "${_package}" version)
string(JSON HLJS_LICENSE GET "${_package}" license)

file(READ ${HLJS_DIR}/LICENSE _text)
string(REGEX MATCHALL "Copyright \\([cC]\\) [^\n]*" _holders "${_text}")
if(NOT _holders)
  message(FATAL_ERROR "${HLJS_DIR}/LICENSE names no copyright holder")
endif()
list(TRANSFORM _holders REPLACE "^Copyright \\([cC]\\) *" "")
list(TRANSFORM _holders REPLACE "\\.$" "")
list(JOIN _holders "\n " HLJS_COPYRIGHT)
continuation("${_text}" _package_licence_text)

# The style sheets the resource file embeds, in its order.
file(READ ${RESOURCES} _qrc)
string(REGEX MATCHALL ">[^<]*/styles/[^<]*\\.css<" _sheets "${_qrc}")
list(TRANSFORM _sheets REPLACE "^>(.*)<$" "\\1")
if(NOT _sheets)
  message(FATAL_ERROR "${RESOURCES} embeds no style sheet")
endif()

# One paragraph per holder and licence, the sheets listed in the order they are embedded.
set(_groups)
set(_licences ${HLJS_LICENSE})
foreach(sheet IN LISTS _sheets)
  file(RELATIVE_PATH _path ${SOURCE_DIR} ${sheet})
  if(NOT EXISTS ${sheet})
    message(FATAL_ERROR "${_path} is embedded but missing")
  endif()
  file(READ ${sheet} _css)
  # The header is the sheet's first comment; its lines without the comment's decoration.
  set(_header "")
  string(FIND "${_css}" "/*" _start)
  if(_start GREATER_EQUAL 0)
    math(EXPR _start "${_start} + 2")
    string(SUBSTRING "${_css}" ${_start} -1 _header)
    string(FIND "${_header}" "*/" _end)
    string(SUBSTRING "${_header}" 0 ${_end} _header)
    string(REGEX REPLACE "\n[ \t*!]*" "\n" _header "\n${_header}")
  endif()

  set(_licence ${HLJS_LICENSE})
  set(_said "")
  if(_header MATCHES "(^|\n)License:[ \t]*([^\n]*[^ \t\n])")
    set(_said "${CMAKE_MATCH_2}")
    set(_licence "")
    set(_table ${_licence_lines})
    while(_table AND NOT _licence)
      list(POP_FRONT _table _pattern _name)
      if(_said MATCHES "${_pattern}")
        set(_licence ${_name})
      endif()
    endwhile()
    if(NOT _licence)
      message(FATAL_ERROR "${_path}: cannot read its licence \"${_said}\"; "
        "add it to the table in data/copyright.cmake, with its text in data/licenses/")
    endif()
    if(_licence STREQUAL "PACKAGE")
      set(_licence ${HLJS_LICENSE})
    endif()
  endif()

  # The holder: the author the header names, else the one it gives a "(c)" or a "by",
  # else highlight.js's.
  if(_header MATCHES "(^|\n)Author:[ \t]*([^\n]*[^ \t\n])")
    set(_holder "${CMAKE_MATCH_2}")
  elseif(_header MATCHES "\\([cC]\\) ([^\n]*[^ \t\n])")
    set(_holder "${CMAKE_MATCH_1}")
  elseif(_header MATCHES "(^|[ \t])by ([^\n]*[^ \t\n])")
    set(_holder "${CMAKE_MATCH_2}")
  else()
    set(_holder "${HLJS_COPYRIGHT}")
  endif()
  string(REGEX REPLACE "^\\([cC]\\) *" "" _holder "${_holder}")

  if(_said)
    set(_comment "The header of each reads\n \"License: ${_said}\".")
  else()
    set(_comment "The header of each names no licence of its own:\n highlight.js's applies.")
  endif()
  string(MD5 _key "${_holder}|${_licence}|${_comment}")
  if(NOT _key IN_LIST _groups)
    list(APPEND _groups ${_key})
    set(_files_${_key} "")
    set(_holder_${_key} "${_holder}")
    set(_licence_${_key} ${_licence})
    set(_comment_${_key} "${_comment}")
  endif()
  list(APPEND _files_${_key} ${_path})
  list(APPEND _licences ${_licence})
endforeach()

set(HLJS_STYLE_PARAGRAPHS "")
foreach(key IN LISTS _groups)
  list(JOIN _files_${key} "\n " _files)
  string(APPEND HLJS_STYLE_PARAGRAPHS "Files: ${_files}\n"
    "Copyright: ${_holder_${key}}\n"
    "License: ${_licence_${key}}\n"
    "Comment: Embedded in the tessarin executable. ${_comment_${key}}\n\n")
endforeach()

# The AppStream file carries its own metadata licence.
file(READ ${METAINFO} _metainfo)
if(NOT _metainfo MATCHES "<metadata_license>([^<]+)</metadata_license>")
  message(FATAL_ERROR "${METAINFO} states no metadata_license")
endif()
set(METAINFO_LICENSE ${CMAKE_MATCH_1})
file(RELATIVE_PATH METAINFO_PATH ${SOURCE_DIR} ${METAINFO})
list(APPEND _licences ${METAINFO_LICENSE})

# A stand-alone paragraph for every licence named above: highlight.js's own text, a text
# from data/licenses/, or Debian's copy in /usr/share/common-licenses.
list(REMOVE_DUPLICATES _licences)
set(LICENSE_PARAGRAPHS "")
foreach(name IN LISTS _licences)
  if(name STREQUAL HLJS_LICENSE)
    set(_body "${_package_licence_text}")
  elseif(EXISTS ${LICENSE_DIR}/${name})
    file(READ ${LICENSE_DIR}/${name} _body)
    continuation("${_body}" _body)
  elseif(EXISTS /usr/share/common-licenses/${name})
    set(_body " On Debian systems, the complete text of the ${name} licence can be found in\n"
      " /usr/share/common-licenses/${name}.")
    string(CONCAT _body ${_body})
  else()
    message(FATAL_ERROR "No text for the licence ${name}: add it to data/licenses/")
  endif()
  if(LICENSE_PARAGRAPHS)
    string(APPEND LICENSE_PARAGRAPHS "\n\n")
  endif()
  # Appended as text: licence texts hold semicolons, which a list would split at.
  string(APPEND LICENSE_PARAGRAPHS "License: ${name}\n${_body}")
endforeach()

# "Copyright © 2026 The Tessarin developers. All rights reserved." gives the holder field.
string(REGEX REPLACE "^Copyright (©|\\(c\\)) *" "" TESSARIN_COPYRIGHT_HOLDER "${TESSARIN_COPYRIGHT}")
string(REGEX REPLACE "\\. All rights reserved\\.$" "" TESSARIN_COPYRIGHT_HOLDER
  "${TESSARIN_COPYRIGHT_HOLDER}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
