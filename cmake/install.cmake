# Installs Tessarin as a desktop application (the executable, its menu entry, the logo in the
# hicolor icon theme and the AppStream metainfo; nothing else) and packages the same tree as
# a .deb with `cpack -G DEB`. Included before the targets exist, so rules that name them are
# deferred to the end of the top-level CMakeLists.txt.

include(GNUInstallDirs)

set(TESSARIN_DATA ${CMAKE_SOURCE_DIR}/data)
set(TESSARIN_ICON_TREE ${CMAKE_BINARY_DIR}/icons/hicolor)

# The icons are rendered from the logo the app draws; the tool itself is never installed.
add_executable(tessarin_render_icons ${TESSARIN_DATA}/render_icons.cpp)
target_link_libraries(tessarin_render_icons PRIVATE tessarin_core)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icons/rendered
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TESSARIN_ICON_TREE}
  COMMAND tessarin_render_icons ${TESSARIN_ICON_TREE}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/icons/rendered
  DEPENDS tessarin_render_icons
  COMMENT "Rendering the logo into the hicolor icon theme")
add_custom_target(tessarin_icons ALL DEPENDS ${CMAKE_BINARY_DIR}/icons/rendered)

function(tessarin_install_rules)
  install(TARGETS tessarin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
cmake_language(DEFER CALL tessarin_install_rules)

install(FILES ${TESSARIN_DATA}/tessarin.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The running app knows it is installed by finding this entry beside its own folder.
file(RELATIVE_PATH _entry_from_bin /${CMAKE_INSTALL_BINDIR}
  /${CMAKE_INSTALL_DATADIR}/applications/tessarin.desktop)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/platform/LaunchAtLogin.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS TESSARIN_INSTALLED_ENTRY="${_entry_from_bin}")
install(FILES ${TESSARIN_DATA}/app.tessarin.tessarin.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${TESSARIN_ICON_TREE} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The .deb: shared libraries the executable links become Depends through dpkg-shlibdeps; the
# plugins Qt loads at run time are not linked, so they are named here (the X11 platform
# plugin, the SQLite driver of the store, and the image formats that open WebP and TIFF
# files).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessarin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Tessarin developers <hello@tessarin.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screenshots composed for presentation")
set(CPACK_PACKAGE_DESCRIPTION "Tessarin lives in the system tray and captures an area, a window,
the display under the pointer, a code snippet or a clipboard image, then annotates and
composes the result on a background and saves it as PNG, JPEG or WebP.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tessarin.app)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, qt6-image-formats-plugins")
# The menu finds the icon through the hicolor theme's index.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
include(CPack)
