# Checks that every source and header under a source root includes only headers of its own folder and of the
# folders its layer may use (cmake/VelkLayers.cmake). Run as a script:
#   cmake -DVELK_SOURCE_ROOT=<dir> -P CheckLayers.cmake
# It lists every offending include ("<file>:<line>: <folder> may not include <header>") and fails when there is
# one, or when the root holds a folder that is not in the table.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/VelkLayers.cmake)
if(NOT VELK_SOURCE_ROOT OR NOT IS_DIRECTORY "${VELK_SOURCE_ROOT}")
  message(FATAL_ERROR "layer check: no source root '${VELK_SOURCE_ROOT}'")
endif()

set(violations "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${VELK_SOURCE_ROOT} ${VELK_SOURCE_ROOT}/*)
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY ${VELK_SOURCE_ROOT}/${folder})
    continue()
  endif()
  if(NOT folder IN_LIST VELK_LAYERS)
    string(APPEND violations "${folder}/: a folder without a place in the layers (cmake/VelkLayers.cmake)\n")
    continue()
  endif()
  set(allowed ${folder} ${VELK_LAYER_DEPS_${folder}})
  file(GLOB_RECURSE files ${VELK_SOURCE_ROOT}/${folder}/*.h ${VELK_SOURCE_ROOT}/${folder}/*.cpp
       ${VELK_SOURCE_ROOT}/${folder}/*.def)
  foreach(path IN LISTS files)
    file(STRINGS ${path} lines)
    file(RELATIVE_PATH shown ${VELK_SOURCE_ROOT} ${path})
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/([^\"]*)\"")
        set(target ${CMAKE_MATCH_1})
        if(NOT target IN_LIST allowed)
          string(APPEND violations "${shown}:${number}: ${folder} may not include ${target}/${CMAKE_MATCH_2}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes against the layer order util -> text -> location -> reader, options -> message -> "
                      "suppression -> collection -> api:\n${violations}")
endif()
