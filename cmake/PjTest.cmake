# pj_add_test(NAME SOURCES src... LIBS lib... [TIMEOUT seconds])
# Builds one Qt Test executable and registers it with CTest, run on the
# offscreen platform so no display is needed.
function(pj_add_test name)
  cmake_parse_arguments(PJT "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT PJT_TIMEOUT)
    set(PJT_TIMEOUT 120)
  endif()
  add_executable(${name} ${PJT_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${PJT_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${PJT_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1"
    # A settings file named in the caller's shell must not reach the tests.
    ENVIRONMENT_MODIFICATION "PJCONFIG_INI=unset:")
endfunction()
