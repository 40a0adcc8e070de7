# The tests of the Windows build, each test program run whole under Wine (one
# Wine start per program, not per test: a start costs about a second).
set(WIN_TEST_DIR ${CMAKE_SOURCE_DIR}/tests)
set(WIN_CORE_TESTS "")
foreach(layer platform core report passes cli)
  file(GLOB layer_tests CONFIGURE_DEPENDS ${WIN_TEST_DIR}/${layer}/*_test.cpp)
  list(APPEND WIN_CORE_TESTS ${layer_tests})
endforeach()
# The Linux system tree has no counterpart here; the Windows filler has its own tests.
list(FILTER WIN_CORE_TESTS EXCLUDE REGEX "/linux_registry_test\\.cpp$")
file(GLOB platform_win_tests CONFIGURE_DEPENDS ${WIN_TEST_DIR}/platform/win/*_test.cpp)
list(APPEND WIN_CORE_TESTS ${platform_win_tests})

add_executable(kavro5_core_tests ${WIN_CORE_TESTS})
target_link_libraries(kavro5_core_tests PRIVATE kavro5_cli kavro5_src_headers gtest gtest_main gmock)
target_include_directories(kavro5_core_tests PRIVATE ${WIN_TEST_DIR})
target_compile_definitions(kavro5_core_tests PRIVATE KAVRO5_FIXTURES="${WIN_TEST_DIR}/fixtures")
add_test(NAME win.core_tests COMMAND kavro5_core_tests)
set_tests_properties(win.core_tests PROPERTIES TIMEOUT 900)
