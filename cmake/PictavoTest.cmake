# pictavo_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>] [WHOLE])
# One line per test target; gtest cases become separate CTest tests, unless WHOLE runs the
# binary as one test (for suites that share an expensive resource, such as one office).
function(pictavo_add_test name)
  cmake_parse_arguments(T "WHOLE" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gmock GTest::gtest_main)
  # One ENVIRONMENT value holding two variables: the ";" between them is escaped once for
  # set_tests_properties and once per list expansion inside gtest_discover_tests.
  set(env "PICTAVO_FIXTURES=${PICTAVO_FIXTURES_DIR};PICTAVO_RUNTIME_DIR=${PICTAVO_RUNTIME_DIR}")
  if(T_WHOLE)
    string(REPLACE ";" [[\;]] env "${env}")
  else()
    string(REPLACE ";" [[\\\\\\\\;]] env "${env}")
  endif()
  set(props TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_WHOLE)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # Quoted, so the environment list stays one value.
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
    if(T_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES ${props})
  endif()
endfunction()
