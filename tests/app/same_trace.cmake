# Runs the executable's headless match three times, two with one seed and one with another,
# and fails unless the first two traces are the same bytes and the third differs.
#   cmake -DKNOCKHAUL=<exe> -DOUT=<folder> -P same_trace.cmake
foreach(run a:1 b:1 c:2)
  string(REPLACE ":" ";" parts ${run})
  list(GET parts 0 name)
  list(GET parts 1 seed)
  execute_process(COMMAND ${KNOCKHAUL} --headless --seed ${seed} --match-seconds 10 --trace ${OUT}/trace_${name}.jsonl
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "knockhaul --seed ${seed} exited with ${status}: ${errors}")
  endif()
endforeach()
file(SHA256 ${OUT}/trace_a.jsonl a)
file(SHA256 ${OUT}/trace_b.jsonl b)
file(SHA256 ${OUT}/trace_c.jsonl c)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "two runs of seed 1 wrote different traces")
endif()
if(a STREQUAL c)
  message(FATAL_ERROR "seeds 1 and 2 wrote the same trace")
endif()
