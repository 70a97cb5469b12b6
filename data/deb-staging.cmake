# Run by CPack on the staged tree of the .deb, before it is packed: adds Debian's changelog
# beside the copyright notice (a file only the package has).
foreach(var CPACK_TEMPORARY_INSTALL_DIRECTORY CPACK_TESSARIN_CHANGELOG CPACK_TESSARIN_DOC_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "deb-staging.cmake: ${var} is not set")
  endif()
endforeach()
# file(COPY), not file(INSTALL): the staged tree is already the package root, DESTDIR must not
# be added again.
file(COPY ${CPACK_TESSARIN_CHANGELOG}
  DESTINATION ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_TESSARIN_DOC_DIR}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
