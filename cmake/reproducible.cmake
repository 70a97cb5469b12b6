# Two clones built with the same commands give the same executable and the same .deb, wherever
# they are checked out and whenever. What would differ: the time each resource file was last
# modified, which rcc stores (the clone's checkout time), the archive's file times, and the
# build's paths, which the debugging information holds and the build id is computed over.
#
# TESSARIN_SOURCE_DATE_EPOCH is SOURCE_DATE_EPOCH when it is given at configure time, else the
# date of data/changelog.Debian's first entry, the release the build makes. The resource
# compiler gets it here; the package (cmake/install.cmake) gets it too.
# Included once the layers' libraries and the executable exist.

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\", not seconds since 1970")
  endif()
  set(TESSARIN_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  # The entry's trailer line: " -- Name <address>  Sun, 13 Dec 2026 04:00:00 +0000".
  set(_changelog ${CMAKE_SOURCE_DIR}/data/changelog.Debian)
  file(STRINGS ${_changelog} _trailer REGEX "^ -- " LIMIT_COUNT 1)
  set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT _trailer MATCHES
      ">  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${_changelog}: the first entry's date is not in the form "
      "\"Sun, 13 Dec 2026 04:00:00 +0000\": \"${_trailer}\"")
  endif()
  set(_day ${CMAKE_MATCH_1})
  list(FIND _months ${CMAKE_MATCH_2} _month)
  set(_year ${CMAKE_MATCH_3})
  math(EXPR _seconds "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
  math(EXPR _offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  if(_month LESS 0)
    message(FATAL_ERROR "${_changelog}: no month is called ${CMAKE_MATCH_2}")
  endif()
  # Days since 1970-01-01 of the civil date, counting years from March so the leap day ends
  # the year (valid from 1970 on, where every quantity here is positive).
  if(_month LESS 2)
    math(EXPR _year "${_year} - 1")
  endif()
  math(EXPR _from_march "(${_month} + 10) % 12")
  math(EXPR _days "${_year} * 365 + ${_year} / 4 - ${_year} / 100 + ${_year} / 400
    + (153 * ${_from_march} + 2) / 5 + ${_day} - 1 - 719468")
  math(EXPR TESSARIN_SOURCE_DATE_EPOCH "${_days} * 86400 + ${_seconds} - ${_offset}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_changelog})
endif()

# The resource files are compiled by this rule in place of AUTORCC, whose rcc runs in the
# build tool's environment and does not see a SOURCE_DATE_EPOCH the build chose. The command
# holds the date, so a new date compiles them again. A resource file's list of files is read
# at configure time (a changed resource file configures again).
function(tessarin_compile_resources target)
  get_target_property(rcc Qt6::rcc LOCATION)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.qrc$")
  foreach(qrc IN LISTS sources)
    get_filename_component(qrc ${qrc} ABSOLUTE)
    get_filename_component(name ${qrc} NAME_WE)
    execute_process(COMMAND ${rcc} --list ${qrc} OUTPUT_VARIABLE inputs
      RESULT_VARIABLE failed ERROR_VARIABLE error)
    if(failed)
      message(FATAL_ERROR "rcc cannot list ${qrc}: ${error}")
    endif()
    string(REGEX REPLACE "\n$" "" inputs "${inputs}")
    string(REPLACE "\n" ";" inputs "${inputs}")
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources/qrc_${name}.cpp)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${TESSARIN_SOURCE_DATE_EPOCH}
              $<TARGET_FILE:Qt6::rcc> --name ${name} --output ${output} ${qrc}
      DEPENDS ${qrc} ${inputs} Qt6::rcc
      COMMENT "Compiling the resources of ${name}.qrc"
      VERBATIM)
    set_source_files_properties(${qrc} PROPERTIES SKIP_AUTORCC ON)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qrc})
    target_sources(${target} PRIVATE ${output})
  endforeach()
endfunction()
foreach(target IN LISTS TESSARIN_LAYERS)
  tessarin_compile_resources(${target})
endforeach()

# Paths in the debugging information (and so the build id) are written relative to the
# checkout, as Debian's own builds do.
set(_prefix_maps -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
string(FIND "${CMAKE_BINARY_DIR}/" "${CMAKE_SOURCE_DIR}/" _inside)
if(NOT _inside EQUAL 0)
  list(APPEND _prefix_maps -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
endif()
foreach(target ${TESSARIN_LAYERS} tessarin)
  target_compile_options(${target} PRIVATE ${_prefix_maps})
endforeach()
