# The Windows build (included by the top-level file under the mingw-w64
# toolchain): the Win32/GDI front end in src/win/, kavro5.exe, its tests run
# under Wine, the zip and the installer. No Qt, ICU or libpci here.

target_compile_definitions(kavro5_platform PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                  _WIN32_WINNT=0x0A00)
target_link_libraries(kavro5_platform PUBLIC setupapi)

set(KAVRO5_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${KAVRO5_WINEPREFIX})

# The front end: the only folder that includes the window headers of its own.
file(GLOB WIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/win/*.cpp)
list(REMOVE_ITEM WIN_SOURCES ${CMAKE_SOURCE_DIR}/src/win/main.cpp)
if(WIN_SOURCES)
  add_library(kavro5_win STATIC ${WIN_SOURCES})
  kavro5_layer_view(kavro5_win ${KAVRO5_LAYERS} win)
  target_link_libraries(kavro5_win PUBLIC kavro5_cli gdi32 user32 shell32 comctl32 ole32 oleaut32 uuid winhttp)
  target_compile_definitions(kavro5_win PUBLIC KAVRO5_BOARD_URL="${KAVRO5_BOARD_URL}"
    KAVRO5_CMAKE_VERSION="${CMAKE_VERSION}")

  add_executable(kavro5 WIN32 src/win/main.cpp src/win/kavro5.rc)
  kavro5_layer_view(kavro5 ${KAVRO5_LAYERS} win)
  target_link_libraries(kavro5 PRIVATE kavro5_win)
  target_link_options(kavro5 PRIVATE -municode)
endif()

# Tests see the whole of src/.
add_library(kavro5_src_headers INTERFACE)
target_include_directories(kavro5_src_headers INTERFACE ${CMAKE_SOURCE_DIR}/src)

if(KAVRO5_TESTS)
  enable_testing()
  # GoogleTest from Debian's source package, built for Windows here.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(${CMAKE_SOURCE_DIR}/tests/windows.cmake)
endif()
