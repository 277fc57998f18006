# Runs the built program's self-test with its address space limited to less
# than a run needs (ulimit -v, in KiB) and requires a clear failure: exit
# code 1 and a line on standard error saying what stopped it (the model that
# did not load for want of memory, or a worker thread that could not start).
#   cmake -DPROGRAM=<path> -DLIMIT_KB=<n> -P selftest_memory.cmake
if(NOT PROGRAM OR NOT LIMIT_KB)
  message(FATAL_ERROR "PROGRAM and LIMIT_KB must be set")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=ZENTHO_SELFTEST_VERBOSE
          sh -c "ulimit -v ${LIMIT_KB} && exec \"$0\" --selftest" ${PROGRAM}
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("${out}")
message("standard error:\n${err}")
set(problems "")
if(NOT code STREQUAL "1")
  list(APPEND problems "exit code ${code}, not 1")
endif()
if(NOT out MATCHES "^ZENTHO Signal Processing [^\n]* self-test: 1 models\n")
  list(APPEND problems "no header line")
endif()
if(NOT "\n${err}" MATCHES "\n(the model signal_processing did not load: not enough memory|the self-test stopped: a self-test thread could not start)")
  list(APPEND problems "standard error does not say what stopped the run")
endif()
if(problems)
  message(FATAL_ERROR "self-test under a memory limit: ${problems}")
endif()
