# What the layers' include folders cannot hold by themselves (a ".." in an include, Qt Widgets
# reached through Qt's root include folder) is checked by cmake/check-includes.cmake before any
# layer compiles, whenever a source changes. Whether a layer sees Qt Widgets is read from the
# include folders the build gives it, its links' included, so the check follows the links.
get_target_property(_widgets_dir Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
list(FILTER _widgets_dir INCLUDE REGEX "/QtWidgets$")
if(NOT _widgets_dir)
  message(FATAL_ERROR "Qt6::Widgets names no QtWidgets include folder")
endif()
set(_layers "")
foreach(target IN LISTS TESSARIN_LAYERS)
  get_target_property(_folder ${target} TESSARIN_FOLDER)
  string(APPEND _layers
    "${_folder} $<IN_LIST:${_widgets_dir},$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>>\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers/widgets.txt CONTENT "${_layers}")

file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/layers/includes.checked
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src
          -DLAYERS=${CMAKE_BINARY_DIR}/layers/widgets.txt -DWIDGETS_DIR=${_widgets_dir}
          -DSTAMP=${CMAKE_BINARY_DIR}/layers/includes.checked
          -P ${CMAKE_SOURCE_DIR}/cmake/check-includes.cmake
  DEPENDS ${_sources} ${CMAKE_BINARY_DIR}/layers/widgets.txt
          ${CMAKE_SOURCE_DIR}/cmake/check-includes.cmake
  COMMENT "Checking the layers' includes"
  VERBATIM)
add_custom_target(tessarin_includes ALL DEPENDS ${CMAKE_BINARY_DIR}/layers/includes.checked)
foreach(target IN LISTS TESSARIN_LAYERS)
  add_dependencies(${target} tessarin_includes)
endforeach()
