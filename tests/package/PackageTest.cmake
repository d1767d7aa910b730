# One step of the package tests (cmake -P), chosen by STEP:
#   install             installs the build tree into STAGE (emptied first) and checks the layout and the exported
#                       target's interface
#   cmake_consumer      configures and builds examples/consumer against STAGE with find_package and runs it
#   pkgconfig_consumer  compiles examples/consumer/main.cpp in one line with pkg-config's flags and runs it, and
#                       compiles every installed header with those flags alone
#   installed_tools     runs the installed zox and start-up check from a copy of STAGE elsewhere (relative run path)
#   installed_python    imports the installed velk module from a copy of STAGE and reads the example with it
#   api_reference       builds the docs target and requires an empty warning log and the authors' pages with
#                       their worked examples
# Inputs: BUILD_DIR, SOURCE_DIR, STAGE, CXX, BUILD_TYPE, SANITIZE, EXAMPLE_OUT, PKG_CONFIG, PYTHON, PYTHON_SITE.
cmake_minimum_required(VERSION 3.25)

set(project_dir ${SOURCE_DIR}/examples/project)
set(sources src/main.cpp src/shapes.cpp src/legacy.c)
set(work ${BUILD_DIR}/package-work/${STEP})

# Runs a command in dir; fails the test unless it exits with 0. The standard output goes to out_var.
function(run out_var dir)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "'${shown}' in ${dir} failed (${rc}):\n${out}\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(expect_in text)
  foreach(wanted IN LISTS ARGN)
    string(FIND "${text}" "${wanted}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "expected '${wanted}' in:\n${text}")
    endif()
  endforeach()
endfunction()

# What the consumer prints for the example project (the full listing is checked by zox's own tests): with the
# product's message texts when ZOCPPBIN names the example's configuration, else numbers and parameters.
function(check_consumer_output out with_texts)
  if(with_texts)
    expect_in("${out}" "main.cpp:12:7: warning 2012: Local variable 'scratch' is never used.\n"
              "shapes.cpp:5:23: error 6001: Division by zero: 'whole' is 0 on this path.\n"
              "  /" "(inactive, flags 1)")
  else()
    expect_in("${out}" "main.cpp:12:7: message 2012: Unknown error [scratch]\n")
  endif()
  expect_in("${out}" "5 files, 13 diagnostics, 10 active")
  # Files in the order of their paths, a file's diagnostics in the order of their lines and columns, whatever order
  # the library keeps them in.
  string(REGEX MATCHALL "(^|\n)[^ \n][^:\n]*:[0-9]+:[0-9]+:" positions "${out}")
  list(LENGTH positions count)
  if(NOT count EQUAL 13)
    message(FATAL_ERROR "expected 13 diagnostic lines, found ${count} in:\n${out}")
  endif()
  set(previous "")
  foreach(position IN LISTS positions)
    string(REGEX MATCH "([^\n]*):([0-9]+):([0-9]+):$" position "${position}")
    set(current "${CMAKE_MATCH_1}" ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
    if(previous)
      list(GET previous 0 file)
      list(GET previous 1 line)
      list(GET previous 2 column)
      if(CMAKE_MATCH_1 STRLESS file OR (CMAKE_MATCH_1 STREQUAL file AND (CMAKE_MATCH_2 LESS line OR
         (CMAKE_MATCH_2 EQUAL line AND CMAKE_MATCH_3 LESS column))))
        message(FATAL_ERROR "'${position}' follows '${file}:${line}:${column}' in:\n${out}")
      endif()
    endif()
    set(previous ${current})
  endforeach()
endfunction()

file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE ${STAGE})
  run(out ${BUILD_DIR} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE})
  foreach(path lib/libvelkcommon.so lib/libvelkcommon.so.0 include/velkcommon/api/ZOX.h
               include/velkcommon/message/M_SubMsgs.def lib/cmake/velkcommon/velkcommonConfig.cmake
               lib/cmake/velkcommon/velkcommonConfigVersion.cmake lib/cmake/velkcommon/velkcommonTargets.cmake
               lib/pkgconfig/velkcommon.pc bin/zox libexec/velkcommon/velk_startupcheck libexec/velkcommon/ruv
               libexec/velkcommon/duver)
    if(NOT EXISTS ${STAGE}/${path})
      message(FATAL_ERROR "not installed: ${path}")
    endif()
  endforeach()
  # The exported target hands its users none of this build's own flags (warnings, sanitizer instrumentation): a
  # sanitizer build adds only the link flag that brings in the sanitizer runtime the library refers to.
  file(READ ${STAGE}/lib/cmake/velkcommon/velkcommonTargets.cmake exported)
  string(REGEX MATCHALL "INTERFACE_[A-Z_]+ \"[^\"]*\"" interface "${exported}")
  set(expected_interface [[INTERFACE_COMPILE_FEATURES "cxx_std_17"]]
                         [[INTERFACE_INCLUDE_DIRECTORIES "${_IMPORT_PREFIX}/include/velkcommon"]]
                         [[INTERFACE_LINK_LIBRARIES "Qt5::Core;Threads::Threads"]])
  if(SANITIZE)
    list(APPEND expected_interface [[INTERFACE_LINK_OPTIONS "-fsanitize=address,undefined"]])
  endif()
  if(NOT interface STREQUAL expected_interface)
    message(FATAL_ERROR "exported interface of velk::velkcommon:\n${interface}\nexpected:\n${expected_interface}")
  endif()
  # The start-up check answers to the analysers' names: never on PATH beside them.
  foreach(path bin/ruv bin/duver bin/velk_startupcheck)
    if(EXISTS ${STAGE}/${path})
      message(FATAL_ERROR "installed where it shadows an analyser: ${path}")
    endif()
  endforeach()
elseif(STEP STREQUAL "cmake_consumer")
  run(out ${work} ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/consumer -B ${work} -DCMAKE_PREFIX_PATH=${STAGE}
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
  run(out ${work} ${CMAKE_COMMAND} --build ${work})
  set(ENV{ZOCPPBIN} ${SOURCE_DIR}/examples/config)
  run(out ${project_dir} ${work}/velk_consumer ${EXAMPLE_OUT} ${sources})
  check_consumer_output("${out}" TRUE)
elseif(STEP STREQUAL "pkgconfig_consumer")
  set(ENV{PKG_CONFIG_PATH} ${STAGE}/lib/pkgconfig)
  run(flags ${work} ${PKG_CONFIG} --cflags --libs velkcommon)
  string(STRIP "${flags}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(out ${work} ${CXX} -std=c++17 -o ${work}/velk_consumer ${SOURCE_DIR}/examples/consumer/main.cpp ${flags}
      -Wl,-rpath,${STAGE}/lib)
  # Every installed header compiles with nothing but the package's flags (Qt's headers included).
  file(GLOB_RECURSE headers RELATIVE ${STAGE}/include/velkcommon ${STAGE}/include/velkcommon/*.h)
  set(all_headers "")
  foreach(h IN LISTS headers)
    string(APPEND all_headers "#include \"${h}\"\n")
  endforeach()
  file(WRITE ${work}/all_headers.cpp "${all_headers}")
  run(out ${work} ${CXX} -std=c++17 -fsyntax-only ${work}/all_headers.cpp ${flags})
  unset(ENV{ZOCPPBIN})
  run(out ${project_dir} ${work}/velk_consumer ${EXAMPLE_OUT} ${sources})
  check_consumer_output("${out}" FALSE)
elseif(STEP STREQUAL "installed_tools")
  # A copy of the prefix somewhere else: the executables find the library through their relative run path.
  string(RANDOM LENGTH 8 tag)
  set(prefix /tmp/velk-prefix-${tag})
  file(COPY ${STAGE}/ DESTINATION ${prefix})
  set(ENV{LD_LIBRARY_PATH} "")
  execute_process(COMMAND ${prefix}/bin/zox report --output-dir ${EXAMPLE_OUT} --msg-file
                          ${SOURCE_DIR}/examples/config/duver.msg ${sources}
                  WORKING_DIRECTORY ${project_dir} RESULT_VARIABLE zox_rc OUTPUT_VARIABLE zox_out ERROR_VARIABLE zox_err)
  set(ENV{ZOCPPBIN} ${SOURCE_DIR}/examples/config)
  execute_process(COMMAND ${prefix}/libexec/velkcommon/duver -settings main.cpp
                  WORKING_DIRECTORY ${project_dir} RESULT_VARIABLE check_rc OUTPUT_VARIABLE check_out
                  ERROR_VARIABLE check_err)
  file(REMOVE_RECURSE ${prefix})
  if(NOT zox_rc EQUAL 0)
    message(FATAL_ERROR "installed zox failed (${zox_rc}):\n${zox_out}\n${zox_err}")
  endif()
  expect_in("${zox_out}" "src/main.cpp:12:7: warning: Local variable 'scratch' is never used. [warning 2012]" "Summary: 5 files")
  # -settings ends the start-up with the analysers' code 10 after listing the settings.
  string(FIND "${check_out}" "Current option settings:" settings_at)
  if(NOT check_rc EQUAL 10 OR NOT settings_at EQUAL 0)
    message(FATAL_ERROR "installed start-up check failed (${check_rc}):\n${check_out}\n${check_err}")
  endif()
elseif(STEP STREQUAL "installed_python")
  string(RANDOM LENGTH 8 tag)
  set(prefix /tmp/velk-prefix-${tag})
  file(COPY ${STAGE}/ DESTINATION ${prefix})
  set(ENV{LD_LIBRARY_PATH} "")
  set(ENV{PYTHONPATH} ${prefix}/${PYTHON_SITE})
  execute_process(COMMAND ${PYTHON} -c "import velk
r = velk.Results()
for s in ['src/main.cpp', 'src/shapes.cpp', 'src/legacy.c']: r.add(s, '${EXAMPLE_OUT}')
r.aggregate()
print(velk.__file__, r.diagnostic_total())"
                  WORKING_DIRECTORY ${project_dir} RESULT_VARIABLE py_rc OUTPUT_VARIABLE py_out ERROR_VARIABLE py_err)
  file(REMOVE_RECURSE ${prefix})
  if(NOT py_rc EQUAL 0)
    message(FATAL_ERROR "installed velk module failed (${py_rc}):\n${py_out}\n${py_err}")
  endif()
  expect_in("${py_out}" "${prefix}/${PYTHON_SITE}/velk." " 13\n")
elseif(STEP STREQUAL "api_reference")
  run(out ${BUILD_DIR} ${CMAKE_COMMAND} --build ${BUILD_DIR} --target docs)
  file(READ ${BUILD_DIR}/docs/warnings.log warnings)
  if(NOT warnings STREQUAL "")
    message(FATAL_ERROR "the API reference has warnings:\n${warnings}")
  endif()
  if(NOT EXISTS ${BUILD_DIR}/docs/html/classVELK_1_1ZOXAPI_1_1ZOXMessageCatalog.html)
    message(FATAL_ERROR "no page for ZOXMessageCatalog in ${BUILD_DIR}/docs/html")
  endif()
  # The classes an analyser author uses, each page with its worked example (page, a word of the example).
  foreach(page_word IN ITEMS "classM__OutputRavedi|writeDiagnostic" "classU__Location|addCalledFromLocation"
                             "classM__Diagnostic|pragmaHidden" "classM__ParamType|getInitializedHere"
                             "classM__SuppressionRecord|M_SUPPRESSION_BASELINE"
                             "classC__CmdArgs|assignToGlobalOptions")
    string(REPLACE "|" ";" page_word "${page_word}")
    list(GET page_word 0 page)
    list(GET page_word 1 word)
    set(file ${BUILD_DIR}/docs/html/${page}.html)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "no page ${page}.html in ${BUILD_DIR}/docs/html")
    endif()
    file(READ ${file} html)
    string(FIND "${html}" "Example" at_example)
    string(FIND "${html}" "${word}" at_word)
    if(at_example EQUAL -1 OR at_word EQUAL -1)
      message(FATAL_ERROR "${page}.html shows no worked example with '${word}'")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
