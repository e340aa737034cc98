# Read by CTest before it runs the tests: one test per test function of a
# long QtTest program (`split_name`.function), each run alone with the
# program's environment, time limit and label. The functions are those the
# program lists itself (-functions); a program that cannot list them is run
# whole, so that its failure shows.
# The program lists them in the tests' environment, set for that run only:
# CTest's own environment is every test's.
set(saved_keys "")
foreach(variable IN LISTS split_environment)
  string(FIND "${variable}" "=" at)
  string(SUBSTRING "${variable}" 0 ${at} key)
  math(EXPR value_at "${at} + 1")
  string(SUBSTRING "${variable}" ${value_at} -1 value)
  list(APPEND saved_keys ${key})
  if(DEFINED ENV{${key}})
    set(saved_${key} "$ENV{${key}}")
  endif()
  set(ENV{${key}} "${value}")
endforeach()
set(functions "")
if(EXISTS "${split_program}")
  execute_process(COMMAND "${split_program}" -functions OUTPUT_VARIABLE listed RESULT_VARIABLE listed_rc
                  ERROR_QUIET TIMEOUT 300)
  if(listed_rc EQUAL 0)
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listed}")
  endif()
endif()
foreach(key IN LISTS saved_keys)
  if(DEFINED saved_${key})
    set(ENV{${key}} "${saved_${key}}")
    unset(saved_${key})
  else()
    unset(ENV{${key}})
  endif()
endforeach()
if(NOT functions)
  add_test(${split_name} "${split_program}")
  set_tests_properties(${split_name} PROPERTIES ENVIRONMENT "${split_environment}" TIMEOUT ${split_timeout}
                       LABELS ${split_labels})
  return()
endif()
foreach(function IN LISTS functions)
  string(REPLACE "()" "" function "${function}")
  add_test(${split_name}.${function} "${split_program}" ${function})
  set_tests_properties(${split_name}.${function} PROPERTIES ENVIRONMENT "${split_environment}"
                       TIMEOUT ${split_timeout} LABELS ${split_labels})
endforeach()
