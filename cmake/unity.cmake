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
set(KAVRO5_UNITY_BATCH 8 CACHE STRING "Sources compiled together in one file (1: each alone)")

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
    if(NOT (alone OR defines OR options OR generated))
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

# Not in the Windows build: the Windows headers' macros (the registry's root
# key names among them) would reach the batch-mates of a file that includes them.
if(KAVRO5_UNITY_BATCH GREATER 1 AND NOT WIN32)
  # At the end of the configuration, when every target has its sources.
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kavro5_unity_directory ${CMAKE_SOURCE_DIR})
endif()
