# Writes the CTest entries of a test split by its functions, from the executable's own list of
# test functions (-functions): each function matching ROWS runs each of its data rows (its own
# list, -datatags) as the entry <ENTRY>_<function>_<row>, or whole as <ENTRY>_<function> when it
# has none; each other function matching ALONE runs as <ENTRY>_<function>; the rest together as
# <ENTRY>. The build runs it whenever the executable is linked (see add_function_tests in
# tests/CMakeLists.txt), so whatever a slot's source looks like, it runs.
#   cmake -DCONFIG=<file setting EXE ENTRY ALONE ROWS WRAPPER LAUNCHER TIMEOUT LOCK ENVIRONMENT
#         OUTPUT> -P function-tests.cmake
cmake_minimum_required(VERSION 3.25)

include(${CONFIG})
# An executable run through a launcher (an X session) is listed without one: listing opens no
# window, and the offscreen platform needs no display.
set(listing ${ENVIRONMENT})
if(LAUNCHER)
  list(APPEND listing QT_QPA_PLATFORM=offscreen)
endif()
# What the executable lists when asked with `option`, in `out`.
function(list_of option out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${listing} ${WRAPPER} ${EXE} ${option}
    OUTPUT_VARIABLE listed ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${EXE} ${option} failed (${status}): ${listed}${error}")
  endif()
  set(${out} "${listed}" PARENT_SCOPE)
endfunction()

list_of(-functions listed)
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*[(][)]\n" functions "${listed}")
if(NOT functions)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${EXE} -functions lists no test functions: ${listed}")
endif()
list(TRANSFORM functions REPLACE "[(][)]\n$" "")

# The data rows of the functions, as <function>_rows: each line of -datatags is the test's
# class, the function and the row's name, or the class and the function for one without rows.
if(ROWS)
  list_of(-datatags tagged)
  if(tagged MATCHES ";")
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${EXE}: a data row's name holds a ';', which no entry can pass on")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${tagged}")
  foreach(line IN LISTS lines)
    if(line MATCHES " __global__ ")
      file(REMOVE ${OUTPUT})
      message(FATAL_ERROR "${EXE}: rows of global data are not split into entries: ${line}")
    endif()
    if(line MATCHES "^[^ ]+ ([A-Za-z_][A-Za-z0-9_]*) (.+)$")
      list(APPEND ${CMAKE_MATCH_1}_rows "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endif()

# One entry, run by the wrapper (and the launcher) as every other test is, with the same limit
# and environment.
function(entry name)
  set(words "${WRAPPER};${LAUNCHER};${EXE};${ARGN}")
  list(FILTER words EXCLUDE REGEX "^$")
  list(TRANSFORM words REPLACE "(.+)" " [==[\\1]==]")
  list(JOIN words "" words)
  set(lock "")
  if(LOCK)
    set(lock " RESOURCE_LOCK [==[${LOCK}]==]")
  endif()
  string(APPEND text "add_test([==[${name}]==]${words})\n"
    "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${TIMEOUT}${lock}"
    " ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
  set(text "${text}" PARENT_SCOPE)
endfunction()

set(text "")
set(together)
set(names)
foreach(function IN LISTS functions)
  if(ROWS AND function MATCHES "${ROWS}" AND DEFINED ${function}_rows)
    foreach(row IN LISTS ${function}_rows)
      # The row's name in an entry's: its words joined by '_', numbered when two read alike.
      string(REGEX REPLACE "[^A-Za-z0-9]+" "_" key "${row}")
      string(REGEX REPLACE "^_|_$" "" key "${key}")
      set(name ${ENTRY}_${function}_${key})
      if(name IN_LIST names)
        list(LENGTH names count)
        set(name ${name}_${count})
      endif()
      list(APPEND names ${name})
      entry(${name} "${function}:${row}")
    endforeach()
  elseif((ALONE AND function MATCHES "${ALONE}") OR (ROWS AND function MATCHES "${ROWS}"))
    entry(${ENTRY}_${function} ${function})
  else()
    list(APPEND together ${function})
  endif()
endforeach()
if(together)
  entry(${ENTRY} ${together})
endif()
file(WRITE ${OUTPUT} "${text}")
