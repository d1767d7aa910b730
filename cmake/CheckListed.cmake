# Checks that the build names every file it should compile. Each record in VELK_LISTED_DIR (written by
# velk_listed, cmake/VelkTargets.cmake) gives a folder, file patterns and the files the build lists there. Run as a
# script:
#   cmake -DVELK_LISTED_DIR=<dir> -P CheckListed.cmake
# It lists every file that matches a pattern without being listed ("<folder>/<file>: not listed in
# <list file>") and every listed file that does not exist, and fails when there is one.
cmake_minimum_required(VERSION 3.25)
if(NOT VELK_LISTED_DIR OR NOT IS_DIRECTORY "${VELK_LISTED_DIR}")
  message(FATAL_ERROR "listing check: no records in '${VELK_LISTED_DIR}'")
endif()

set(problems "")
file(GLOB records ${VELK_LISTED_DIR}/*.cmake)
foreach(record IN LISTS records)
  include(${record})
  set(globs "")
  foreach(pattern IN LISTS listed_patterns)
    list(APPEND globs ${listed_dir}/${pattern})
  endforeach()
  file(GLOB present RELATIVE ${listed_dir} ${globs})
  foreach(file IN LISTS present)
    if(NOT file IN_LIST listed_files)
      string(APPEND problems "${listed_name}/${file}: not listed in ${listed_by}\n")
    endif()
  endforeach()
  foreach(file IN LISTS listed_files)
    if(NOT EXISTS ${listed_dir}/${file})
      string(APPEND problems "${listed_name}/${file}: listed in ${listed_by}, but there is no such file\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Source lists out of step with the folders:\n${problems}")
endif()
