# A headless run plays on a preference store of its own, in memory: a prefs.json in the data
# folder, nested far too deep (a window's start would set it aside as corrupt), is neither
# read nor moved nor named in the log, and the run needs no temporary folder (TMPDIR names
# none, or a file).
#   cmake -DKNOCKHAUL=<exe> -DOUT=<folder> -P private_prefs.cmake
set(root ${OUT}/private-prefs)
file(REMOVE_RECURSE ${root})
string(REPEAT "[" 100000 open)
string(REPEAT "]" 100000 close)
file(WRITE ${root}/data/prefs.json "${open}${close}")
file(SHA256 ${root}/data/prefs.json before)
file(WRITE ${root}/not-a-folder "")
set(ENV{KNOCKHAUL_DATA_DIR} ${root}/data)

foreach(tmp /nonexistent ${root}/not-a-folder)
  set(ENV{TMPDIR} ${tmp})
  execute_process(COMMAND ${KNOCKHAUL} --headless --seed 3 --match-seconds 5
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "TMPDIR=${tmp}: the headless run exited with ${status}:\n${err}")
  endif()
  file(SHA256 ${root}/data/prefs.json after)
  if(NOT after STREQUAL before OR EXISTS ${root}/data/prefs.json.corrupt)
    message(FATAL_ERROR "TMPDIR=${tmp}: the headless run touched the machine's prefs.json")
  endif()
  file(READ ${root}/data/knockhaul.log log)
  if("${out}${err}${log}" MATCHES "prefs")
    message(FATAL_ERROR "TMPDIR=${tmp}: the headless run spoke of preferences:\n${err}${log}")
  endif()
endforeach()
