# The hardening a Debian package is expected to carry (the flags dpkg-buildflags gives with
# hardening=+all, and the stack clash and control-flow protection it adds on amd64 from
# Debian 13 on): stack protector, fortified C library calls, a read-only relocation table
# resolved at start, and a position-independent executable. Given to the code that ships (the
# layers' libraries every test links, and the executable), so the tests run it as it ships.
# _FORTIFY_SOURCE needs an optimised build; a Debug build leaves it out rather than warn in
# every file. Included once the layers and the executable exist.

option(TESSARIN_HARDENING "Build with Debian's hardening flags" ON)

if(NOT TESSARIN_HARDENING)
  return()
endif()
foreach(target ${TESSARIN_LAYERS} tessarin)
  target_compile_options(${target} PRIVATE
    -fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
  # Branch targets marked for Intel's control-flow enforcement. The linker marks the
  # executable as enforcing only when every object is marked, the C library's start files
  # too, which Debian 12's are not; the code is ready for when they are.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    target_compile_options(${target} PRIVATE -fcf-protection)
  endif()
  # A packager's own level (say from dpkg-buildflags in CXXFLAGS) wins over ours.
  if(NOT "${CMAKE_CXX_FLAGS} $ENV{CPPFLAGS}" MATCHES "_FORTIFY_SOURCE")
    target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
endforeach()
# Qt's headers already ask for -fPIC everywhere (and refuse -fPIE), which is enough for a
# position-independent executable; only the link has to say so.
target_link_options(tessarin PRIVATE LINKER:-z,relro LINKER:-z,now -pie)
