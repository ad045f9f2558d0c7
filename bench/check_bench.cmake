# Runs a benchmark program briefly and fails unless every benchmark it lists produced a figure:
# a run that matched nothing, skipped a benchmark or reported an error would otherwise pass.
#
#   cmake -DBENCH=path/to/benchmark -P check_bench.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT BENCH)
  message(FATAL_ERROR "BENCH is not set")
endif()

execute_process(COMMAND ${BENCH} --benchmark_list_tests=true
                OUTPUT_VARIABLE listed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BENCH} could not list its benchmarks (${status})")
endif()
string(STRIP "${listed}" listed)
string(REPLACE "\n" ";" listed "${listed}")
list(LENGTH listed expected)
if(expected EQUAL 0)
  message(FATAL_ERROR "${BENCH} lists no benchmark")
endif()

execute_process(COMMAND ${BENCH} --benchmark_min_time=0.001 --benchmark_format=json
                OUTPUT_VARIABLE report ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BENCH} failed (${status}):\n${errors}")
endif()

string(JSON count LENGTH "${report}" benchmarks)
set(ran)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${report}" benchmarks ${i} name)
    string(JSON iterations GET "${report}" benchmarks ${i} iterations)
    string(JSON failed ERROR_VARIABLE no_error GET "${report}" benchmarks ${i} error_occurred)
    if(failed)
      string(JSON why ERROR_VARIABLE ignored GET "${report}" benchmarks ${i} error_message)
      message(FATAL_ERROR "${name} reported an error: ${why}")
    endif()
    if(NOT iterations GREATER 0)
      message(FATAL_ERROR "${name} ran no iteration")
    endif()
    list(APPEND ran "${name}")
    message(STATUS "${name}: ${iterations} iterations")
  endforeach()
endif()

foreach(name IN LISTS listed)
  if(NOT name IN_LIST ran)
    message(FATAL_ERROR "${name} produced no figure")
  endif()
endforeach()
