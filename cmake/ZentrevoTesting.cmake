# Helpers that register tests the same way in every folder.
#
#   zen_add_test(NAME name SOURCES ... LIBS ... [WINE] [GUI])
#     A GoogleTest executable run by ctest. WINE marks a test that runs under
#     Wine (only in the Windows test build); GUI ones need the display that
#     scripts/test provides.
#   zen_add_fuzz(NAME name SOURCES ... LIBS ... SEEDS dir)
#     A libFuzzer target (host build with clang) and a bounded ctest run of it
#     over its seed corpus.

set(ZEN_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs under ctest")

function(zen_add_test)
  cmake_parse_arguments(T "WINE;GUI" "NAME" "SOURCES;LIBS" ${ARGN})
  if(T_WINE AND NOT WIN32)
    return()
  endif()
  if(WIN32 AND NOT T_WINE)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "ZEN_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZEN_CORPUS_DIR=${CMAKE_SOURCE_DIR}/tests/data")
  if(WIN32)
    # Every Wine test shares the build tree's prefix, made once by the
    # wineprefix fixture (tests/CMakeLists.txt).
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED wineprefix)
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT
      "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" "WINEDEBUG=-all")
  endif()
endfunction()

function(zen_add_fuzz)
  cmake_parse_arguments(F "" "NAME;SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ZENTREVO_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${F_NAME})
  file(MAKE_DIRECTORY ${work})
  # New inputs go to the scratch folder (first); the committed seeds are only read.
  add_test(NAME ${F_NAME}
    COMMAND ${F_NAME} -max_total_time=${ZEN_FUZZ_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 ${work} ${F_SEEDS})
endfunction()
