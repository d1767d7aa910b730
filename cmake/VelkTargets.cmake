# How this project's own targets are built: compile and link flags set per target, and source lists written out
# by name.
#
# velk_build_flags(<target>...) gives each target, PRIVATE, the warnings (velk_warnings) and in a sanitizer build the
# sanitizer flags (velk_sanitize). Every target the project compiles calls it. Both interface targets stay inside
# the build tree: they are never exported, so a program built against the installed library gets none of them.
#
# velk_listed(<dir> <pattern>... FILES <file>...) records that the files of <dir> matching the patterns are exactly
# <file>...; the build runs cmake/CheckListed.cmake over these records and fails on a file that is not listed, so a
# new source or test cannot be left out of the build unnoticed.

add_library(velk_warnings INTERFACE)
target_compile_options(velk_warnings INTERFACE -Wall -Wextra)

add_library(velk_sanitize INTERFACE)
if(VELK_SANITIZE)
  target_compile_options(velk_sanitize INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
  target_link_options(velk_sanitize INTERFACE -fsanitize=address,undefined)
  # The fuzz targets link this same library: give it coverage instrumentation so that libFuzzer sees its edges.
  if(VELK_BUILD_FUZZ AND VELK_BUILD_TESTS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(velk_sanitize INTERFACE -fsanitize=fuzzer-no-link)
    target_link_options(velk_sanitize INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endif()

# The library's own code: calls from the library to its own exported functions are not redirected through the
# dynamic linker (nothing interposes them), so the compiler may call them directly and inline them.
add_library(velk_no_interposition INTERFACE)
target_compile_options(velk_no_interposition INTERFACE -fno-semantic-interposition)

function(velk_build_flags)
  foreach(target IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE velk_warnings velk_sanitize)
  endforeach()
endfunction()

set(VELK_LISTED_DIR ${PROJECT_BINARY_DIR}/listed)
file(REMOVE_RECURSE ${VELK_LISTED_DIR})

function(velk_listed dir)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES")
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${dir})
  file(RELATIVE_PATH list_file ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  string(MAKE_C_IDENTIFIER "${name}" id)
  file(CONFIGURE OUTPUT ${VELK_LISTED_DIR}/${id}.cmake
       CONTENT "set(listed_dir [==[${dir}]==])\nset(listed_name [==[${name}]==])\nset(listed_by [==[${list_file}]==])
set(listed_patterns [==[${arg_UNPARSED_ARGUMENTS}]==])\nset(listed_files [==[${arg_FILES}]==])\n")
endfunction()

# velk_add_layer(<layer> SOURCES <file>... HEADERS <file>...), called by src/<layer>/CMakeLists.txt: the object
# library velk_<layer>, linking the layers below it (cmake/VelkLayers.cmake). Its headers join the global property
# VELK_HEADERS ("<layer>/<header>") for the self-compile check.
function(velk_add_layer layer)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;HEADERS")
  velk_listed(${CMAKE_CURRENT_SOURCE_DIR} *.cpp *.h FILES ${arg_SOURCES} ${arg_HEADERS})
  set(sources ${arg_SOURCES})
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(velk_${layer} OBJECT ${sources})
  target_include_directories(velk_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  velk_build_flags(velk_${layer})
  target_link_libraries(velk_${layer} PRIVATE velk_no_interposition)
  target_link_libraries(velk_${layer} PUBLIC Qt5::Core Threads::Threads)
  foreach(dep IN LISTS VELK_LAYER_DEPS_${layer})
    target_link_libraries(velk_${layer} PUBLIC velk_${dep})
  endforeach()
  add_dependencies(velk_${layer} velk_layer_check)
  foreach(header IN LISTS arg_HEADERS)
    set_property(GLOBAL APPEND PROPERTY VELK_HEADERS ${layer}/${header})
  endforeach()
endfunction()
