# Run by CPack on the .deb it has packed: the archive's members (debian-binary, control.tar.*,
# data.tar.*) get the owner and mode dpkg-deb gives them, root and 0644. CPack copies both from
# the temporary files it packed, so the packer's umask (0600 under 077, 0664 under 002) and
# user would otherwise end up in the package, and two packers would make two packages.
if(NOT DEFINED CPACK_PACKAGE_FILES)
  message(FATAL_ERROR "deb-members.cmake: CPACK_PACKAGE_FILES is not set")
endif()
find_program(DD_EXECUTABLE dd REQUIRED)

# An ar member's header: name (16), date (12), owner (6), group (6), mode (8, octal), size
# (10, decimal), then "`" and a line feed; the member's bytes follow, padded to an even count.
set(_fields "0     0     100644  ")

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(_field_file ${package}.fields)
  file(WRITE ${_field_file} "${_fields}")
  file(SIZE ${package} _size)
  file(READ ${package} _magic LIMIT 8)
  if(NOT _magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is not an ar archive")
  endif()
  set(_offset 8)
  while(_offset LESS _size)
    file(READ ${package} _header OFFSET ${_offset} LIMIT 60)
    string(LENGTH "${_header}" _length)
    string(SUBSTRING "${_header}" 58 2 _end)
    if(NOT _length EQUAL 60 OR NOT _end STREQUAL "`\n")
      message(FATAL_ERROR "${package}: no member header at byte ${_offset}")
    endif()
    string(SUBSTRING "${_header}" 28 20 _owner_and_mode)
    if(NOT _owner_and_mode STREQUAL _fields)
      math(EXPR _at "${_offset} + 28")
      execute_process(COMMAND ${DD_EXECUTABLE} of=${package} bs=1 seek=${_at} conv=notrunc
        status=none INPUT_FILE ${_field_file} RESULT_VARIABLE _result)
      if(NOT _result EQUAL 0)
        message(FATAL_ERROR "${package}: cannot rewrite the member header at byte ${_offset}")
      endif()
    endif()
    string(SUBSTRING "${_header}" 48 10 _member_size)
    string(STRIP "${_member_size}" _member_size)
    math(EXPR _offset "${_offset} + 60 + ${_member_size} + ${_member_size} % 2")
  endwhile()
  file(REMOVE ${_field_file})
endforeach()
