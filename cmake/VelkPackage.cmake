# Installation and discovery of the library: the versioned shared library, its headers under
# include/velkcommon/ (one include directory for everything), a CMake package (lib/cmake/velkcommon/) exporting
# velk::velkcommon, a pkg-config file, and run paths that let the installed executables find the library relative to
# their own location, whatever the prefix.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VELK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/velkcommon)
set(VELK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/velkcommon)
# The start-up check answers to the analysers' names: installed where it cannot shadow a real analyser on PATH.
set(VELK_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/velkcommon)

add_library(velk::velkcommon ALIAS velkcommon)
target_include_directories(velkcommon PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
                                             $<INSTALL_INTERFACE:${VELK_INSTALL_INCLUDEDIR}>)
target_compile_features(velkcommon PUBLIC cxx_std_17)

# A sanitizer build of the library refers to the sanitizer runtime, which only an executable linked with the same
# -fsanitize flags provides: consumers of an installed sanitizer build get those link flags with the library.
set(VELK_CONSUMER_LINK_FLAGS "")
if(VELK_SANITIZE)
  set(VELK_CONSUMER_LINK_FLAGS -fsanitize=address,undefined)
  target_link_options(velkcommon INTERFACE $<INSTALL_INTERFACE:${VELK_CONSUMER_LINK_FLAGS}>)
endif()

# Run path of an installed file in <prefix>/<dir> that links the library: relative to the file's own directory.
function(velk_relative_rpath out_var dir)
  file(RELATIVE_PATH rel /${dir} /${CMAKE_INSTALL_LIBDIR})
  set(${out_var} "$ORIGIN/${rel}" PARENT_SCOPE)
endfunction()
velk_relative_rpath(VELK_BIN_RPATH ${CMAKE_INSTALL_BINDIR})
velk_relative_rpath(VELK_LIBEXEC_RPATH ${VELK_INSTALL_LIBEXECDIR})
# Executables defined from here on (tools) run from any prefix; a target installed elsewhere sets its own.
set(CMAKE_INSTALL_RPATH ${VELK_BIN_RPATH})

install(TARGETS velkcommon EXPORT velkcommonTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION ${VELK_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h" PATTERN "*.def")
install(EXPORT velkcommonTargets NAMESPACE velk:: DESTINATION ${VELK_INSTALL_CMAKEDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/velkcommonConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/velkcommonConfig.cmake
                              INSTALL_DESTINATION ${VELK_INSTALL_CMAKEDIR})
# 0.x: a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/velkcommonConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/velkcommonConfig.cmake ${PROJECT_BINARY_DIR}/velkcommonConfigVersion.cmake
        DESTINATION ${VELK_INSTALL_CMAKEDIR})

# pkg-config: Qt's headers are part of the library's headers, so Qt5Core is a public requirement. Qt is built
# with reduced relocations and refuses code that is not position independent.
# The file names its prefix relative to its own directory, so it stays right for any installation prefix.
file(RELATIVE_PATH VELK_PC_PREFIX_FROM_PCDIR /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VELK_PC_PREFIX_FROM_PCDIR "${VELK_PC_PREFIX_FROM_PCDIR}")
string(REPLACE ";" " " VELK_PC_LIBS_EXTRA "${VELK_CONSUMER_LINK_FLAGS}")
if(VELK_PC_LIBS_EXTRA)
  string(PREPEND VELK_PC_LIBS_EXTRA " ")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/velkcommon.pc.in ${PROJECT_BINARY_DIR}/velkcommon.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/velkcommon.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The documents the README links to (docs/*.md and their pictures), beside the README, which tools/zox installs into
# the same directory, so that its relative links hold where it is installed.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

# API reference of the public client headers (target docs; not part of the default build).
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  set(VELK_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${VELK_DOCS_DIR}/Doxyfile @ONLY)
  add_custom_target(docs
                    COMMAND ${CMAKE_COMMAND} -E rm -f ${VELK_DOCS_DIR}/warnings.log
                    COMMAND ${DOXYGEN_EXECUTABLE} ${VELK_DOCS_DIR}/Doxyfile
                    WORKING_DIRECTORY ${VELK_DOCS_DIR}
                    COMMENT "API reference in ${VELK_DOCS_DIR}/html/index.html"
                    VERBATIM)
endif()
