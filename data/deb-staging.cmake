# Run by CPack on the staged tree of the .deb, before it is packed: adds the files only the
# package has (Debian's changelog beside the copyright notice, and lintian's overrides), makes
# its folders public and gives the archive the build's date.
foreach(var CPACK_TEMPORARY_INSTALL_DIRECTORY CPACK_TESSARIN_CHANGELOG CPACK_TESSARIN_DOC_DIR
    CPACK_TESSARIN_LINTIAN_OVERRIDES CPACK_PACKAGING_INSTALL_PREFIX
    CPACK_TESSARIN_SOURCE_DATE_EPOCH)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "deb-staging.cmake: ${var} is not set")
  endif()
endforeach()
# CPack stamps the archive's members with SOURCE_DATE_EPOCH when it is set, else with the
# time of packing.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_TESSARIN_SOURCE_DATE_EPOCH})
endif()
# file(COPY), not file(INSTALL): the staged tree is already the package root, DESTDIR must not
# be added again.
file(COPY ${CPACK_TESSARIN_CHANGELOG}
  DESTINATION ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_TESSARIN_DOC_DIR}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(_overrides ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides)
file(MAKE_DIRECTORY ${_overrides})
file(COPY_FILE ${CPACK_TESSARIN_LINTIAN_OVERRIDES} ${_overrides}/tessarin)
file(CHMOD ${_overrides}/tessarin PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Every folder of the staged tree is the package's own. CPack makes some of them (the
# installation prefix) with mkdir, under the builder's umask; the package's are 0755.
file(GLOB_RECURSE _staged LIST_DIRECTORIES true ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
foreach(path IN LISTS _staged)
  if(IS_DIRECTORY ${path} AND NOT IS_SYMLINK ${path})
    file(CHMOD ${path} PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
