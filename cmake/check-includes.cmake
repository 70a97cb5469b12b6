# Holds the includes under src/ to the layering where the compiler alone would let them through;
# the build runs it before any layer compiles (cmake/layering.cmake). Every offending include is
# listed, then the build stops:
#  - ".." in an include: a file would reach any folder through its own place in the tree,
#    past the include folders its layer is given;
#  - a QtWidgets folder in an include's path (<QtWidgets/...>, <qt6/QtWidgets/...>): Qt's root
#    include folder comes with Qt Core, and the system's folder above it with the compiler, so
#    such a path compiles in every layer, and a header that spells it carries Qt Widgets into
#    the layers above that do not link it; the plain form reaches Qt Widgets only where it is
#    linked;
#  - any header Qt Widgets provides (the names in its include folder, but those another Qt
#    module provides too) in a layer that does not see Qt Widgets, whatever folders and "."
#    its path names before it.
#   cmake -DSOURCE_DIR=<src> -DLAYERS=<file of "folder 0|1" lines> -DWIDGETS_DIR=<QtWidgets>
#         [-DSTAMP=<file written on success>] -P check-includes.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR LAYERS WIDGETS_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check-includes.cmake needs -D${var}=")
  endif()
endforeach()

# The layers, longest folder first, so annotation/core wins over a folder it lies in.
file(STRINGS ${LAYERS} _lines)
set(_folders)
foreach(line IN LISTS _lines)
  if(NOT line MATCHES "^([^ ]+) ([01])$")
    message(FATAL_ERROR "${LAYERS}: cannot read \"${line}\"")
  endif()
  list(APPEND _folders ${CMAKE_MATCH_1})
  set(_sees_widgets_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
list(SORT _folders ORDER DESCENDING)

# The headers only Qt Widgets provides.
if(NOT IS_DIRECTORY ${WIDGETS_DIR})
  message(FATAL_ERROR "No Qt Widgets include folder at ${WIDGETS_DIR}")
endif()
file(GLOB _widgets RELATIVE ${WIDGETS_DIR} LIST_DIRECTORIES false ${WIDGETS_DIR}/*)
get_filename_component(_qt_root ${WIDGETS_DIR} DIRECTORY)
file(GLOB _elsewhere RELATIVE ${_qt_root} LIST_DIRECTORIES false ${_qt_root}/*/*)
list(FILTER _elsewhere EXCLUDE REGEX "^QtWidgets/")
list(TRANSFORM _elsewhere REPLACE "^[^/]*/" "")
foreach(name IN LISTS _widgets)
  set(_widgets_header_${name} 1)
endforeach()
foreach(name IN LISTS _elsewhere)
  unset(_widgets_header_${name})
endforeach()

# Appends to _faults what is wrong with the include of `name` (written `written`) in the file at
# `path` of the layer `_layer`. The header is judged by the path's components, so "." and empty
# components, or a folder above Qt's own (<qt6/QtWidgets/...>), spell no other header.
function(tessarin_judge_include name written)
  string(REPLACE "/" ";" _components "${name}")
  list(FILTER _components EXCLUDE REGEX "^\\.?$")
  list(POP_BACK _components _header)
  if(".." IN_LIST _components OR _header STREQUAL "..")
    set(_fault "reaches past its layer's include folders")
  elseif("QtWidgets" IN_LIST _components)
    set(_fault "compiles without Qt Widgets linked (write <${_header}>)")
  elseif(_layer AND NOT _sees_widgets_${_layer} AND DEFINED _widgets_header_${_header})
    set(_fault "is a Qt Widgets header, and the ${_layer} layer does not link Qt Widgets")
  else()
    return()
  endif()
  list(APPEND _faults "src/${path}: ${written} ${_fault}")
  set(_faults "${_faults}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} LIST_DIRECTORIES false
  ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
list(SORT _files)
set(_faults)
foreach(path IN LISTS _files)
  set(_layer "")
  foreach(folder IN LISTS _folders)
    string(LENGTH "${folder}/" _length)
    string(SUBSTRING "${path}" 0 ${_length} _start)
    if(_start STREQUAL "${folder}/")
      set(_layer ${folder})
      break()
    endif()
  endforeach()
  # Each include is taken from the text on its own: a line read as an element of a CMake list
  # would join the lines after an unbalanced "[" (a comment's "a[n") into one, unchecked.
  file(READ ${SOURCE_DIR}/${path} _text)
  while(TRUE)
    string(REGEX MATCH "(^|\n)[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"\n]*)[>\"]" _match
      "${_text}")
    if(_match STREQUAL "")
      break()
    endif()
    set(_name "${CMAKE_MATCH_3}")
    if(CMAKE_MATCH_2 STREQUAL "<")
      set(_written "<${_name}>")
    else()
      set(_written "\"${_name}\"")
    endif()
    string(FIND "${_text}" "${_match}" _at)
    string(LENGTH "${_match}" _length)
    math(EXPR _at "${_at} + ${_length}")
    string(SUBSTRING "${_text}" ${_at} -1 _text)
    tessarin_judge_include("${_name}" "${_written}")
  endwhile()
endforeach()

if(_faults)
  foreach(fault IN LISTS _faults)
    message(NOTICE "${fault}")
  endforeach()
  list(LENGTH _faults _count)
  message(FATAL_ERROR "Includes that break the layering: ${_count} (see the README's Layout)")
endif()
if(DEFINED STAMP)
  file(TOUCH ${STAMP})
endif()
