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
# A child killed at chosen moments needs fork(): the POSIX build checks the report stage that way.
list(FILTER WIN_CORE_TESTS EXCLUDE REGEX "/report_kill_test\\.cpp$")
file(GLOB platform_win_tests CONFIGURE_DEPENDS ${WIN_TEST_DIR}/platform/win/*_test.cpp)
list(APPEND WIN_CORE_TESTS ${platform_win_tests})

add_executable(kavro5_core_tests ${WIN_CORE_TESTS} ${WIN_TEST_DIR}/support/test_paths.cpp)
target_link_libraries(kavro5_core_tests PRIVATE kavro5_cli kavro5_src_headers gtest gtest_main gmock)
target_include_directories(kavro5_core_tests PRIVATE ${WIN_TEST_DIR})
# The checkout's path in one small file, so the compiler cache serves other clones.
set_property(SOURCE ${WIN_TEST_DIR}/support/test_paths.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS KAVRO5_FIXTURES="${WIN_TEST_DIR}/fixtures")
add_test(NAME win.core_tests COMMAND kavro5_core_tests)
set_tests_properties(win.core_tests PROPERTIES TIMEOUT 900)

# The Win32 front end: windows, canvas, clipboard. Every Wine test needs the
# same display (a prefix's desktop process keeps the display it started with):
# scripts/test-windows.sh runs the whole of CTest on one in-memory X server.
file(GLOB WIN_FRONT_TESTS CONFIGURE_DEPENDS ${WIN_TEST_DIR}/win/*_test.cpp)
add_executable(kavro5_win_tests ${WIN_FRONT_TESTS})
target_link_libraries(kavro5_win_tests PRIVATE kavro5_win kavro5_src_headers gtest gtest_main)
target_include_directories(kavro5_win_tests PRIVATE ${WIN_TEST_DIR})
add_test(NAME win.front_end_tests
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${KAVRO5_WINEPREFIX} $<TARGET_FILE:kavro5_win_tests>)
# Its windows take the focus and read the desktop: alone on it.
set_tests_properties(win.front_end_tests PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)

# One whole headless run, as a user starts it, in a folder with an earlier run.
add_test(NAME win.headless_run
         COMMAND bash ${WIN_TEST_DIR}/scripts/windows/headless_run.sh $<TARGET_FILE:kavro5>
                 ${KAVRO5_WINEPREFIX})
set_tests_properties(win.headless_run PROPERTIES TIMEOUT 900)

# Interrupts and the folder lock as a user meets them, each in a folder of its own.
foreach(script signal_run two_programs)
  add_test(NAME win.${script}
           COMMAND bash ${WIN_TEST_DIR}/scripts/windows/${script}.sh $<TARGET_FILE:kavro5> ${KAVRO5_WINEPREFIX})
  set_tests_properties(win.${script} PROPERTIES TIMEOUT 1200)
endforeach()

# The windows' client areas again, with a window manager framing them.
add_test(NAME win.test_window_wm
         COMMAND bash ${WIN_TEST_DIR}/scripts/windows/test_window_wm.sh $<TARGET_FILE:kavro5_win_tests>
                 ${KAVRO5_WINEPREFIX})
set_tests_properties(win.test_window_wm PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)

# --post through WinHTTP to a real board: the Linux build's kavro5-board, when
# there is one (else the test shows as skipped).
set(KAVRO5_BOARD_BIN ${CMAKE_SOURCE_DIR}/build/kavro5-board CACHE FILEPATH "kavro5-board for the --post test")
add_test(NAME win.post
         COMMAND bash ${WIN_TEST_DIR}/scripts/windows/post.sh $<TARGET_FILE:kavro5> ${KAVRO5_WINEPREFIX})
set_tests_properties(win.post PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
                     ENVIRONMENT "KAVRO5_BOARD_BIN=${KAVRO5_BOARD_BIN}")

# The installer, run as a user runs it: install, start, uninstall
# (scripts/build-windows.sh makes it).
add_test(NAME win.installer COMMAND bash ${WIN_TEST_DIR}/scripts/windows/installer.sh
                                    ${CMAKE_BINARY_DIR}/kavro5-${PROJECT_VERSION}-setup.exe)
# It changes the prefix's registry and Start menu: nothing beside it.
set_tests_properties(win.installer PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
