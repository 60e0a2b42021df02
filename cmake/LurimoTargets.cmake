# lurimo_add_library(NAME SOURCES ... [LIBS ...] [STRICT])
# One static library per source folder; LIBS are the libraries below it that it links publicly.
# Every one of them ends up in a shared module (the player or the decoders), so all are position
# independent, whether or not Qt asks for it.
function(lurimo_add_library name)
  cmake_parse_arguments(L "STRICT" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  if(L_STRICT)
    target_link_libraries(${name} PRIVATE lurimo_warnings_strict)
  else()
    target_link_libraries(${name} PRIVATE lurimo_warnings)
  endif()
endfunction()

# The sanitizers' settings for every test, so that ctest run by hand reports as scripts/test does:
# leaks inside system libraries that a test cannot free are suppressed.
set(LURIMO_TEST_SANITIZER_ENV
  "TSAN_OPTIONS=ignore_noninstrumented_modules=1:die_after_fork=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")

# lurimo_add_test(NAME SOURCES ... LIBS ... [LABEL unit|integration|e2e] [TIMEOUT s] [ENV ...] [NO_QT_MAIN])
# One CTest entry per test binary. Tests never touch the build tree's data folder: they make their own.
function(lurimo_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE lurimo_warnings lurimo_test_support Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS ${T_LABEL}
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;${LURIMO_TEST_SANITIZER_ENV};LURIMO_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;LURIMO_DATA=${PROJECT_SOURCE_DIR}/data;${T_ENV}")
endfunction()
