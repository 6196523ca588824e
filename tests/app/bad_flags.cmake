# The executable's refusals of bad flag values: each exits with 2 before anything is played
# and says what was wrong (for a file, the path and the system's reason). A trace or an
# analytics file whose writes fail stops the run within its first game seconds, with 1.
#   cmake -DKNOCKHAUL=<exe> -DOUT=<folder> -P bad_flags.cmake
set(root ${OUT}/bad-flags)
file(REMOVE_RECURSE ${root})
file(MAKE_DIRECTORY ${root}/folder ${root}/locked)
file(WRITE ${root}/file "")
file(CHMOD ${root}/locked PERMISSIONS OWNER_READ OWNER_EXECUTE)

# Runs knockhaul with the flags after `pattern`; its exit status must be `status` and its
# error output must match `pattern`. Every case runs, and each failure is reported.
function(expect status pattern)
  execute_process(COMMAND ${KNOCKHAUL} ${ARGN}
    RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT got EQUAL status)
    message(SEND_ERROR "knockhaul ${ARGN}: exit ${got}, not ${status}\n${err}")
  elseif(NOT err MATCHES "${pattern}")
    message(SEND_ERROR "knockhaul ${ARGN} said:\n${err}\nnot: ${pattern}")
  endif()
  set(last_out "${out}" PARENT_SCOPE)
endfunction()

set(range "is not a whole number from 0 to 18446744073709551615")
expect(2 "--seed: -1 ${range}" --headless --seed -1)
expect(2 "--seed: 18446744073709551616 ${range}" --headless --seed 18446744073709551616)
expect(2 "--seed: 99999999999999999999999 ${range}" --headless --seed 99999999999999999999999)
expect(2 "--seed: 1.5 ${range}" --headless --seed 1.5)
expect(2 "--seed: 0x10 ${range}" --headless --seed 0x10)
expect(2 "--match-seconds: NaN is not a finite number" --headless --match-seconds NaN)
expect(2 "--match-seconds: -nan is not a finite number" --headless --match-seconds -nan)
expect(2 "--match-seconds: inf is not a finite number" --headless --match-seconds inf)
expect(2 "--seconds: nan is not a finite number" --sandbox character --seconds nan)
expect(2 "--screenshot-at: nan is not a finite number" --window --screenshot-at 1,nan)

expect(2 "Cannot write the trace file ${root}/folder: Is a directory"
  --headless --trace ${root}/folder)
expect(2 "Cannot write the trace file ${root}/missing/trace.jsonl: No such file or directory"
  --headless --trace ${root}/missing/trace.jsonl)
expect(2 "Cannot write the analytics file ${root}/folder: Is a directory"
  --headless --analytics ${root}/folder)
expect(2 "Cannot write the trace file ${root}/file/trace.jsonl: Not a directory"
  --window --trace ${root}/file/trace.jsonl)
expect(2 "Cannot save screenshots in ${root}/file: Not a directory"
  --window --screenshot-dir ${root}/file)
# A batch's flags: at least one worker, a stats file that can be made, and nothing that
# belongs to one run alone.
expect(2 "--jobs: Value 0 not in range 1 to 1024" --headless --matches 2 --jobs 0)
expect(2 "Cannot write the stats file ${root}/missing/stats.json: No such file or directory"
  --headless --matches 2 --jobs 2 --stats ${root}/missing/stats.json)
expect(2 "Cannot write the stats file ${root}/folder: Is a directory"
  --headless --stats ${root}/folder)
expect(2 "--jobs cannot go with --trace: each match of a batch is a headless run of its own"
  --headless --matches 2 --jobs 2 --trace ${root}/trace.jsonl)
expect(2 "--jobs cannot go with --window" --window --matches 2 --jobs 2)
expect(2 "--record is for one run of the game, not a batch"
  --headless --matches 2 --jobs 2 --record ${root}/tape.jsonl)
expect(2 "Cannot write the record file ${root}/missing/tape.jsonl: No such file or directory"
  --headless --record ${root}/missing/tape.jsonl)
expect(2 "Cannot read the replay file ${root}/missing.jsonl: No such file or directory"
  --replay ${root}/missing.jsonl)
expect(2 "Cannot read the replay file ${root}/folder: Is a directory" --replay ${root}/folder)
expect(2 "--trace - and --stats - cannot both take standard output"
  --headless --trace - --stats -)

# A folder the user may not write into; root may write anywhere, so there it proves nothing.
execute_process(COMMAND ${CMAKE_COMMAND} -E touch ${root}/locked/probe RESULT_VARIABLE privileged)
if(NOT privileged EQUAL 0)
  expect(2 "Cannot write the trace file ${root}/locked/trace.jsonl: Permission denied"
    --headless --trace ${root}/locked/trace.jsonl)
  expect(2 "Cannot save screenshots in ${root}/locked/shots: Permission denied"
    --window --screenshot-dir ${root}/locked/shots)
else()
  message(STATUS "running as root: the case of a folder without permission is skipped")
endif()

# A full disk: the first second's writes fail, long before the first match could end.
expect(1 "stopped after [0-9.]+ s of game time: cannot write the trace file /dev/full: No space left on device"
  --headless --trace /dev/full --match-seconds 20)
if(last_out MATCHES "Match 1")
  message(SEND_ERROR "the run with its trace on /dev/full played a whole match:\n${last_out}")
endif()
expect(1 "cannot write the analytics file /dev/full: No space left on device"
  --headless --analytics /dev/full --match-seconds 20)
if(last_out MATCHES "Match 1")
  message(SEND_ERROR "the run with its events on /dev/full played a whole match:\n${last_out}")
endif()
expect(1 "cannot write the record file /dev/full: No space left on device"
  --headless --record /dev/full --match-seconds 20)
if(last_out MATCHES "Match 1")
  message(SEND_ERROR "the run recording into /dev/full played a whole match:\n${last_out}")
endif()
file(CHMOD ${root}/locked PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
