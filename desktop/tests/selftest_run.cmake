# Runs the built program's self-test without a display and requires a clean
# pass: exit code 0, every capability solved, nothing crashed, every figure
# drawn and every formula typeset.
#   cmake -DPROGRAM=<path> -P selftest_run.cmake
if(NOT PROGRAM)
  message(FATAL_ERROR "PROGRAM is not set")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=ZENTHO_SELFTEST_VERBOSE
          ${PROGRAM} --selftest
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("${out}")
if(err)
  message("standard error:\n${err}")
endif()
set(problems "")
if(NOT code STREQUAL "0")
  list(APPEND problems "exit code ${code}")
endif()
foreach(expected IN ITEMS
    "SUMMARY models=1 capabilities=74 solved=74 "
    " crashed=0 "
    " figures_not_drawn=0 "
    "=> PASS\n")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    list(APPEND problems "missing '${expected}'")
  endif()
endforeach()
if(NOT "\n${out}" MATCHES "\nMATH [^\n]* failed=0\n")
  list(APPEND problems "the MATH line does not end with failed=0")
endif()
if(problems)
  message(FATAL_ERROR "self-test: ${problems}")
endif()
