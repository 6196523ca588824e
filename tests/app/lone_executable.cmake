cmake_minimum_required(VERSION 3.25)
# A copy of the executable alone in a folder outside the source tree: with no content to
# find it exits 1 saying which folders it looked in and which variable names another; with
# that variable set it plays.
#   cmake -DKNOCKHAUL=<exe> -DASSETS=<assets> -P lone_executable.cmake
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE tmp OUTPUT_STRIP_TRAILING_WHITESPACE)

function(fail)
  file(REMOVE_RECURSE ${tmp})
  message(FATAL_ERROR ${ARGN})
endfunction()

file(COPY ${KNOCKHAUL} DESTINATION ${tmp}/lone)
file(MAKE_DIRECTORY ${tmp}/elsewhere)
unset(ENV{KNOCKHAUL_ASSETS})
set(ENV{KNOCKHAUL_DATA_DIR} ${tmp}/data)
set(ENV{XDG_DATA_HOME} ${tmp}/data-home)
set(ENV{XDG_STATE_HOME} ${tmp}/state-home)
execute_process(COMMAND ${tmp}/lone/knockhaul --headless --seed 1 --match-seconds 5
  WORKING_DIRECTORY ${tmp}/elsewhere
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1)
  fail("the lone executable exited with ${status}, not 1:\n${out}${err}")
endif()
foreach(part "build.json" "${tmp}/share/knockhaul/assets" "${tmp}/lone/assets"
    "${tmp}/elsewhere/assets" "KNOCKHAUL_ASSETS names another folder")
  string(FIND "${err}" "${part}" at)
  if(at EQUAL -1)
    fail("the lone executable's reason does not say \"${part}\":\n${err}")
  endif()
endforeach()

set(ENV{KNOCKHAUL_ASSETS} ${ASSETS})
execute_process(COMMAND ${tmp}/lone/knockhaul --headless --seed 1 --match-seconds 5
  WORKING_DIRECTORY ${tmp}/elsewhere
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("the lone executable with KNOCKHAUL_ASSETS exited with ${status}:\n${out}${err}")
endif()
file(REMOVE_RECURSE ${tmp})
