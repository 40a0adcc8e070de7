# Batched compilation for every library and program of the build: a target's
# sources are compiled a few at a time (KAVRO5_UNITY_BATCH to a file), so that
# the headers they share (Qt, GoogleTest, the standard library) are parsed once
# a batch instead of once a source; on two cores that roughly halves a cold
# build. CMake's own UNITY_BUILD writes absolute paths into its batch files,
# which would keep the compiler cache from serving a clone at another path:
# these name their sources relative to the batch file, and the build folders of
# scripts/ sit at the same place in every clone.
#
# A source stays alone when it has definitions or options of its own (its
# file's defines would reach its batch-mates), or when it is marked with
# SKIP_UNITY_BUILD_INCLUSION (for a file whose file-local names clash with a
# batch-mate's). Targets are found at the end of the configuration, so a new
# library or program needs nothing here.
#
# The Windows build: a source that brings in the Windows headers stays alone,
# since their macros (the registry's root keys, TextOut, min and max, the A/W
# names) would reach the batch-mates that follow it. Which sources do is found
# when configuring: a source's own `#include <...>` lines and those of every
# header of the checkout it includes with `#include "..."`, at any depth,
# under any #if, matched against KAVRO5_WINDOWS_HEADERS. A batch checks after
# each of its sources that no Windows header came in (they all define
# _WINDEF_), so a header missing from that list, or a batched source given a
# Windows include since the last configuration, stops the build with the name
# of the source instead of compiling its batch-mates under those macros.
set(KAVRO5_UNITY_BATCH 8 CACHE STRING "Sources compiled together in one file (1: each alone)")

# The Windows headers by name (file names are matched in lower case; any
# header starting with "win" is one).
set(KAVRO5_WINDOWS_HEADERS
  "windows|win[a-z0-9_]*|windef|shellapi|shlobj|shlwapi|shtypes|commctrl|commdlg|ole[a-z0-9]*|obj[a-z]*"
  "|exdisp|setupapi|cfgmgr32|ws2[a-z0-9_]*|mswsock|iphlpapi|psapi|dbghelp|tlhelp32|knownfolders"
  "|mmsystem|dwmapi|uxtheme|gdiplus|[a-z0-9]*crypt|ntsecapi|sddl|aclapi|lm[a-z]*|rpc[a-z]*|unknwn"
  "|urlmon|mshtml|richedit|imm|versionhelpers")
string(JOIN "" KAVRO5_WINDOWS_HEADERS ${KAVRO5_WINDOWS_HEADERS})

# Sets out to ON when path, or a header of the checkout it includes, includes a
# Windows header. Each file is read once a configuration.
function(kavro5_includes_windows path out)
  get_property(known GLOBAL PROPERTY "kavro5_windows:${path}" SET)
  if(known)
    get_property(found GLOBAL PROPERTY "kavro5_windows:${path}")
    set(${out} ${found} PARENT_SCOPE)
    return()
  endif()
  # OFF while it is read: a loop of includes ends here.
  set_property(GLOBAL PROPERTY "kavro5_windows:${path}" OFF)
  set(found OFF)
  file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  get_filename_component(dir ${path} DIRECTORY)
  foreach(line ${lines})
    string(TOLOWER "${line}" lower)
    if(lower MATCHES "<(${KAVRO5_WINDOWS_HEADERS})\\.h>")
      set(found ON)
      break()
    endif()
    if(line MATCHES "\"([^\"]+)\"")
      set(name ${CMAKE_MATCH_1})
      foreach(base ${dir} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
        if(EXISTS ${base}/${name} AND NOT IS_DIRECTORY ${base}/${name})
          get_filename_component(header ${base}/${name} REALPATH)
          kavro5_includes_windows(${header} header_found)
          if(header_found)
            set(found ON)
          endif()
          break()
        endif()
      endforeach()
      if(found)
        break()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY "kavro5_windows:${path}" ${found})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(kavro5_unity_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(unity_dir ${CMAKE_BINARY_DIR}/unity/${target})
  set(batched "")
  foreach(source ${sources})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    if(NOT path MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(alone ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(defines ${path} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    get_source_file_property(options ${path} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    get_source_file_property(generated ${path} TARGET_DIRECTORY ${target} GENERATED)
    set(windows OFF)
    if(WIN32 AND NOT (alone OR defines OR options OR generated))
      kavro5_includes_windows(${path} windows)
    endif()
    if(NOT (alone OR defines OR options OR generated OR windows))
      list(APPEND batched ${path})
    endif()
  endforeach()
  list(LENGTH batched total)
  if(total EQUAL 0)
    return()
  endif()
  # Batches of even size, and a library in two at least: the layers build one
  # after another, and each should keep both cores busy.
  math(EXPR batches "(${total} + ${KAVRO5_UNITY_BATCH} - 1) / ${KAVRO5_UNITY_BATCH}")
  if(batches LESS 2 AND total GREATER 1 AND type STREQUAL "STATIC_LIBRARY")
    set(batches 2)
  endif()
  math(EXPR last "${batches} - 1")
  foreach(index RANGE ${last})
    set(batch "")
    # Even a batch of one: a source shared by several targets is then batched in each.
    foreach(path ${batched})
      list(FIND batched ${path} at)
      math(EXPR which "${at} * ${batches} / ${total}")
      if(which EQUAL index)
        file(RELATIVE_PATH relative ${unity_dir} ${path})
        string(APPEND batch "#include \"${relative}\"\n")
        if(WIN32)
          file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${path})
          string(APPEND batch "#ifdef _WINDEF_\n#error \"${name} brings in the Windows headers, "
                              "whose macros would reach its batch-mates: configure again, "
                              "or see cmake/unity.cmake\"\n#endif\n")
        endif()
      endif()
    endforeach()
    # Written only when changed, so that a new configuration rebuilds nothing.
    file(CONFIGURE OUTPUT ${unity_dir}/batch_${index}.cpp CONTENT "${batch}" @ONLY)
    target_sources(${target} PRIVATE ${unity_dir}/batch_${index}.cpp)
  endforeach()
  set_source_files_properties(${batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
endfunction()

function(kavro5_unity_directory dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    kavro5_unity_target(${target})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    kavro5_unity_directory(${subdir})
  endforeach()
endfunction()

if(KAVRO5_UNITY_BATCH GREATER 1)
  # At the end of the configuration, when every target has its sources.
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kavro5_unity_directory ${CMAKE_SOURCE_DIR})
endif()
