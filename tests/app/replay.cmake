# A recorded headless run plays again from its file to the same trace, byte for byte; a
# broken file is refused naming the line and what was expected there, one of another build
# naming both versions.
#   cmake -DKNOCKHAUL=<exe> -DOUT=<folder> -P replay.cmake
set(root ${OUT}/replay)
file(REMOVE_RECURSE ${root})
file(MAKE_DIRECTORY ${root})

function(run status pattern)
  execute_process(COMMAND ${KNOCKHAUL} ${ARGN}
    RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT got EQUAL status)
    message(FATAL_ERROR "knockhaul ${ARGN}: exit ${got}, not ${status}\n${err}")
  elseif(NOT err MATCHES "${pattern}")
    message(SEND_ERROR "knockhaul ${ARGN} said:\n${err}\nnot: ${pattern}")
  endif()
endfunction()

# Two matches, so the result page's "Next" and a second start are on the tape too.
run(0 "" --headless --seed 7 --matches 2 --match-seconds 20 --record ${root}/tape.jsonl
  --trace ${root}/recorded.jsonl)
run(0 "" --replay ${root}/tape.jsonl --trace ${root}/replayed.jsonl)
file(READ ${root}/recorded.jsonl recorded)
file(READ ${root}/replayed.jsonl replayed)
if(NOT recorded MATCHES "\"event\":\"deliver\"" OR NOT recorded MATCHES "\"event\":\"end\"")
  message(SEND_ERROR "the recorded run has no delivery or no end to compare")
endif()
if(NOT recorded STREQUAL replayed)
  message(SEND_ERROR "the replay's trace differs from the recorded run's")
endif()
run(2 "--replay cannot go with --seed: the replay file holds the run's seed and settings"
  --replay ${root}/tape.jsonl --seed 3)

# Broken copies of the tape: each line keeps its place, one is changed.
file(STRINGS ${root}/tape.jsonl lines)
function(broken name index text)
  set(copy ${lines})
  list(REMOVE_AT copy ${index})
  list(INSERT copy ${index} "${text}")
  list(JOIN copy "\n" joined)
  file(WRITE ${root}/${name}.jsonl "${joined}\n")
endfunction()
list(GET lines 0 header)
string(REPLACE "\"version\":\"" "\"version\":\"0.0.0-elsewhere+" foreign "${header}")
broken(foreign 0 "${foreign}")
run(2 "Cannot replay ${root}/foreign.jsonl: it was recorded by knockhaul 0.0.0-elsewhere\\+[^,]*, this is knockhaul [0-9]"
  --replay ${root}/foreign.jsonl)
broken(cut 3 "{\"f\":2,\"dt\":0.016")
run(2 "The replay file ${root}/cut.jsonl is broken at line 4: expected one JSON object"
  --replay ${root}/cut.jsonl)
broken(nostick 5 "{\"f\":4,\"dt\":0.016666668}")
run(2 "The replay file ${root}/nostick.jsonl is broken at line 6: expected \"stick\""
  --replay ${root}/nostick.jsonl)
broken(skipped 5 "{\"f\":7,\"dt\":0.016666668,\"stick\":[0,0]}")
run(2 "The replay file ${root}/skipped.jsonl is broken at line 6: expected \"f\": 4, the next frame, not 7"
  --replay ${root}/skipped.jsonl)
broken(notape 0 "{\"seed\":9}")
run(2 "The replay file ${root}/notape.jsonl is broken at line 1: expected the header"
  --replay ${root}/notape.jsonl)
