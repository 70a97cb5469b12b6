# Installs Tessarin as a desktop application (the executable, its menu entry, the logo in the
# hicolor icon theme, the AppStream metainfo, the manual page and the copyright notice;
# nothing else) and packages the same tree as a .deb with `cpack -G DEB`. Included once the
# executable and the library exist.

include(GNUInstallDirs)

# Where the rules below install. CMake makes a missing destination folder with mkdir, which
# the installer's umask narrows (to 0700 under umask 077, hiding the app from other users), so
# the install first makes the missing ones itself, 0755. Folders that exist already are not
# ours and are left as they are.
set(TESSARIN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tessarin)
set(_install_dirs ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR}/applications
  ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_DATADIR}/icons
  ${CMAKE_INSTALL_MANDIR}/man1 ${TESSARIN_DOC_DIR})
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(CODE "
  foreach(dir IN ITEMS ${_install_dirs})
    set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dir}\")
    set(missing)
    while(NOT EXISTS \"\${path}\")
      list(PREPEND missing \"\${path}\")
      get_filename_component(path \"\${path}\" DIRECTORY)
    endwhile()
    foreach(new IN LISTS missing)
      file(MAKE_DIRECTORY \"\${new}\")
      file(CHMOD \"\${new}\" PERMISSIONS \${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
    endforeach()
  endforeach()")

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

install(TARGETS tessarin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# `--strip` (and the package) also drop the compiler's notes, as Debian's own strip does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tessarin\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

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

# The manual page and the copyright notice. The notice is written at build time from the
# installed highlight.js (whose grammars and styles the executable embeds) and the headers of
# the style sheets embedded, so an update of package-lock.json updates the notice with it.
set(_generated ${CMAKE_BINARY_DIR}/generated)
set(TESSARIN_VERSION ${PROJECT_VERSION})
configure_file(${TESSARIN_DATA}/tessarin.1 ${_generated}/tessarin.1 @ONLY)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(OUTPUT ${_generated}/tessarin.1.gz
  COMMAND ${GZIP_EXECUTABLE} -9nf ${_generated}/tessarin.1 -c > ${_generated}/tessarin.1.gz
  DEPENDS ${_generated}/tessarin.1
  VERBATIM)
file(GLOB _licence_texts CONFIGURE_DEPENDS ${TESSARIN_DATA}/licenses/*)
add_custom_command(OUTPUT ${_generated}/copyright
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${TESSARIN_DATA}/copyright.in -DHLJS_DIR=${HLJS_DIR}
          -DRESOURCES=${HLJS_QRC} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DLICENSE_DIR=${TESSARIN_DATA}/licenses
          -DMETAINFO=${TESSARIN_DATA}/app.tessarin.tessarin.metainfo.xml
          -DOUTPUT=${_generated}/copyright -DTESSARIN_COPYRIGHT=${TESSARIN_COPYRIGHT}
          -DTESSARIN_CONTACT=${TESSARIN_CONTACT} -DTESSARIN_HOMEPAGE=${TESSARIN_HOMEPAGE}
          -P ${TESSARIN_DATA}/copyright.cmake
  DEPENDS ${TESSARIN_DATA}/copyright.in ${TESSARIN_DATA}/copyright.cmake
          ${HLJS_DIR}/package.json ${HLJS_DIR}/LICENSE ${HLJS_QRC} ${HLJS_STYLE_FILES}
          ${TESSARIN_DATA}/app.tessarin.tessarin.metainfo.xml
          ${_licence_texts}
  COMMENT "Writing the copyright notice"
  VERBATIM)
# Debian's changelog: its first entry is the package's version, which CPack is given below.
set(TESSARIN_DEB_REVISION 1)
set(TESSARIN_DEB_VERSION ${PROJECT_VERSION}-${TESSARIN_DEB_REVISION})
file(STRINGS ${TESSARIN_DATA}/changelog.Debian _changelog_top LIMIT_COUNT 1)
if(NOT _changelog_top MATCHES "^tessarin \\(${TESSARIN_DEB_VERSION}\\) ")
  message(FATAL_ERROR "data/changelog.Debian starts with \"${_changelog_top}\"; "
    "its first entry must be version ${TESSARIN_DEB_VERSION}")
endif()
add_custom_command(OUTPUT ${_generated}/changelog.Debian.gz
  COMMAND ${GZIP_EXECUTABLE} -9nc ${TESSARIN_DATA}/changelog.Debian > ${_generated}/changelog.Debian.gz
  DEPENDS ${TESSARIN_DATA}/changelog.Debian
  VERBATIM)
add_custom_target(tessarin_docs ALL DEPENDS
  ${_generated}/tessarin.1.gz ${_generated}/copyright ${_generated}/changelog.Debian.gz)
install(FILES ${_generated}/tessarin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_generated}/copyright DESTINATION ${TESSARIN_DOC_DIR})

# The .deb: shared libraries the executable links become Depends through dpkg-shlibdeps; the
# plugins Qt loads at run time are not linked, so they are named here (the SQLite driver of
# the store, and the image formats that open WebP and TIFF files; the X11 platform plugin
# comes with libqt6gui6).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessarin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TESSARIN_DEB_REVISION})
set(CPACK_PACKAGE_CONTACT ${TESSARIN_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screenshots composed for presentation")
# Lines well under 80 characters, as Debian's control files ask.
set(CPACK_PACKAGE_DESCRIPTION "Tessarin lives in the system tray and captures an area, a window,
the display under the pointer, a code snippet or a clipboard image, then
annotates and composes the result on a background and saves it as PNG,
JPEG or WebP.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TESSARIN_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's public interface only, so the libraries' own versions (shlibdeps) are all the package
# asks of Qt; the plugins it loads are named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-image-formats-plugins")
# The menu finds the icon through the hicolor theme's index.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
# Only the package carries Debian's changelog and lintian's overrides; they are added to the
# staged tree before packing.
set(CPACK_TESSARIN_CHANGELOG ${_generated}/changelog.Debian.gz)
set(CPACK_TESSARIN_LINTIAN_OVERRIDES ${TESSARIN_DATA}/lintian-overrides)
set(CPACK_TESSARIN_DOC_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${TESSARIN_DOC_DIR})
# The archive's file times (cmake/reproducible.cmake), unless cpack is given its own.
set(CPACK_TESSARIN_SOURCE_DATE_EPOCH ${TESSARIN_SOURCE_DATE_EPOCH})
set(CPACK_PRE_BUILD_SCRIPTS ${TESSARIN_DATA}/deb-staging.cmake)
# The packed archive's members get the owner and mode dpkg-deb gives them, whoever packs.
set(CPACK_POST_BUILD_SCRIPTS ${TESSARIN_DATA}/deb-members.cmake)
include(CPack)
