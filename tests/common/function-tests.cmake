# Writes the CTest entries of a test split by its functions, from the executable's own list of
# test functions (-functions): each function matching ALONE runs as the entry <ENTRY>_<function>,
# the others together as <ENTRY>. The build runs it whenever the executable is linked (see
# add_function_tests in tests/CMakeLists.txt), so whatever a slot's source looks like, it runs.
#   cmake -DCONFIG=<file setting EXE ENTRY ALONE WRAPPER TIMEOUT ENVIRONMENT OUTPUT> -P function-tests.cmake
cmake_minimum_required(VERSION 3.25)

include(${CONFIG})
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} ${WRAPPER} ${EXE} -functions
  OUTPUT_VARIABLE listed ERROR_VARIABLE error RESULT_VARIABLE status)
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*[(][)]\n" functions "${listed}")
if(NOT status EQUAL 0 OR NOT functions)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${EXE} -functions lists no test functions (${status}): ${listed}${error}")
endif()
list(TRANSFORM functions REPLACE "[(][)]\n$" "")

# One entry, run by the wrapper as every other test is, with the same limit and environment.
function(entry name)
  set(words "${WRAPPER};${EXE};${ARGN}")
  list(TRANSFORM words REPLACE "(.+)" " [==[\\1]==]")
  list(JOIN words "" words)
  string(APPEND text "add_test([==[${name}]==]${words})\n"
    "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${TIMEOUT}"
    " ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
  set(text "${text}" PARENT_SCOPE)
endfunction()

set(text "")
set(together)
foreach(function IN LISTS functions)
  if(function MATCHES "${ALONE}")
    entry(${ENTRY}_${function} ${function})
  else()
    list(APPEND together ${function})
  endif()
endforeach()
if(together)
  entry(${ENTRY} ${together})
endif()
file(WRITE ${OUTPUT} "${text}")
