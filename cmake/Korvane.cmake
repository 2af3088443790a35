# Build rules shared by every folder.
#
# Each source folder is one static library whose sources are the folder's
# own .cpp/.c files (not its sub folders); each test folder is one test
# program. Include paths are rooted at src/ and at the repository, so code
# writes #include "system/IniAccess.h" or #include "setup/engine/SetupManager.h".

set(KORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wno-unused-parameter -Werror)
set(KORVANE_FP_FLAGS -msse2 -mfpmath=sse -ffp-contract=off)
# The build with tests counts the handles of the platform layer's owners
# (src/platform/Handles.h); the shipped build carries none of it.
if(KORVANE_BUILD_TESTS)
  set(KORVANE_TEST_DEFINITIONS KORVANE_HANDLE_ACCOUNTING)
else()
  set(KORVANE_TEST_DEFINITIONS)
endif()

function(korvane_add_folders)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Adds every direct sub folder of `dir` that has a CMakeLists.txt.
function(korvane_add_subfolders dir)
  file(GLOB children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# korvane_common_options(target [PLAIN]): PLAIN leaves out the test
# build's definitions, as the shipped build does.
function(korvane_common_options target)
  cmake_parse_arguments(ARG "PLAIN" "" "" ${ARGN})
  if(ARG_PLAIN)
    set(definitions)
  else()
    set(definitions ${KORVANE_TEST_DEFINITIONS})
  endif()
  # Only the compilers take these; windres gets the definitions alone.
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:C,CXX>:${KORVANE_WARNINGS} ${KORVANE_FP_FLAGS}>)
  target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX
    _WIN32_WINNT=0x0601 WINVER=0x0601 ${definitions})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
endfunction()

# The benchmarks time what ships, not the test build's handle accounting:
# in a build with tests every library also has a twin NAME_plain, built
# without the test definitions (and only when a benchmark needs it), and a
# PLAIN program links the twins. korvane_plain_deps(out dep...) maps the
# project's libraries to their twins and leaves system libraries alone.
function(korvane_plain_deps out)
  set(result)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^korvane_")
      list(APPEND result ${dep}_plain)
    else()
      list(APPEND result ${dep})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# korvane_plain_library(name SOURCES ... [DEPS ...] [SYSLIBS ...]): the twin
# of the library `name` (a build with tests only).
function(korvane_plain_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SYSLIBS" ${ARGN})
  if(NOT KORVANE_BUILD_TESTS)
    return()
  endif()
  korvane_plain_deps(deps ${ARG_DEPS})
  if(NOT ARG_SOURCES)
    add_library(${name}_plain INTERFACE)
    target_link_libraries(${name}_plain INTERFACE ${deps} ${ARG_SYSLIBS})
    target_include_directories(${name}_plain INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
    return()
  endif()
  add_library(${name}_plain STATIC EXCLUDE_FROM_ALL ${ARG_SOURCES})
  korvane_common_options(${name}_plain PLAIN)
  target_link_libraries(${name}_plain PUBLIC ${deps} ${ARG_SYSLIBS})
endfunction()

function(korvane_static_link target)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()

# korvane_library(name [DEPS lib...] [SYSLIBS lib...])
function(korvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSLIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(SORT sources)
  if(NOT sources)
    # A folder whose code has not arrived yet: nothing to compile.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_SYSLIBS})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
    korvane_plain_library(${name} DEPS ${ARG_DEPS} SYSLIBS ${ARG_SYSLIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  korvane_common_options(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSLIBS})
  korvane_plain_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS} SYSLIBS ${ARG_SYSLIBS})
endfunction()

# korvane_program(name [GUI] [UNICODE] [PLAIN] [OUTPUT_NAME text] SOURCES ... [DEPS ...] [SYSLIBS ...])
# PLAIN: built without the test definitions, linking the libraries' twins.
function(korvane_program name)
  cmake_parse_arguments(ARG "GUI;UNICODE;PLAIN" "OUTPUT_NAME" "SOURCES;DEPS;SYSLIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_PLAIN)
    korvane_common_options(${name} PLAIN)
    korvane_plain_deps(ARG_DEPS ${ARG_DEPS})
  else()
    korvane_common_options(${name})
  endif()
  korvane_static_link(${name})
  if(ARG_GUI)
    target_link_options(${name} PRIVATE -mwindows)
  endif()
  if(ARG_UNICODE)
    target_compile_definitions(${name} PRIVATE UNICODE _UNICODE)
    target_link_options(${name} PRIVATE -municode)
  endif()
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME "${ARG_OUTPUT_NAME}")
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${ARG_SYSLIBS})
  if(NOT KORVANE_BUILD_TESTS)
    korvane_strip(${name})
  endif()
endfunction()

# The shipped programs carry no symbols or debug sections (the static
# runtime brings its own). They are kept, for a debugger, in
# symbols/<program>.debug beside bin/, which ships nothing of them; the
# program names that file through its debug link.
function(korvane_strip target)
  set(symbols ${CMAKE_BINARY_DIR}/symbols/$<TARGET_FILE_NAME:${target}>.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/symbols
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${symbols}
    COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${symbols} $<TARGET_FILE:${target}>
    COMMENT "Stripping ${target}, its symbols into symbols/"
    VERBATIM)
endfunction()

# A stand-in program or DLL for the outside world, built into bin/doubles/.
# korvane_double(name [DLL] [GUI] [OUTPUT_NAME text] SOURCES ... [DEPS ...] [SYSLIBS ...] [DEF file])
function(korvane_double name)
  cmake_parse_arguments(ARG "DLL;GUI" "OUTPUT_NAME;DEF" "SOURCES;DEPS;SYSLIBS" ${ARGN})
  if(ARG_DLL)
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "")
    if(ARG_DEF)
      target_sources(${name} PRIVATE ${ARG_DEF})
    endif()
  else()
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_GUI)
      target_link_options(${name} PRIVATE -mwindows)
    endif()
  endif()
  korvane_common_options(${name})
  korvane_static_link(${name})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/doubles
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/doubles)
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME "${ARG_OUTPUT_NAME}")
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${ARG_SYSLIBS})
  set_property(GLOBAL APPEND PROPERTY KORVANE_DOUBLES ${name})
endfunction()

# One test program per folder: every .cpp of the folder, GoogleTest's main.
# korvane_test(name [LOCK] [SCRIPTED] [TIMEOUT seconds] [DEPS ...] [SYSLIBS ...])
# LOCK: the program touches machine-wide state of the shared prefix (HKLM,
# ProgramData, Start menu, services, named objects); such programs never run
# at the same time. SCRIPTED: no ctest entry of its own; a script of the
# folder runs it as one step of a test that must not be split. Every test program is built after every double and both
# programs (korvane_finish_tests), so tests may start any of them.
function(korvane_test name)
  cmake_parse_arguments(ARG "LOCK;SCRIPTED" "TIMEOUT" "DEPS;SYSLIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(SORT sources)
  if(NOT sources)
    file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    message(FATAL_ERROR "${dir}: test program ${name} has no sources; stop listing the folder until it has tests")
  endif()
  set_property(GLOBAL APPEND PROPERTY KORVANE_TESTS ${name})
  add_executable(${name} ${sources})
  korvane_common_options(${name})
  korvane_static_link(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${ARG_SYSLIBS} korvane_gtest_main)
  if(ARG_SCRIPTED)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(ARG_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK machine)
  endif()
endfunction()

# Test folders: each must exist and make at least one test program, so that
# a listed folder never runs nothing without anyone noticing.
function(korvane_add_test_folders)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${dir}: listed test folder has no CMakeLists.txt")
    endif()
    get_property(before GLOBAL PROPERTY KORVANE_TESTS)
    add_subdirectory(${dir})
    get_property(after GLOBAL PROPERTY KORVANE_TESTS)
    if("${before}" STREQUAL "${after}")
      message(FATAL_ERROR "${dir}: listed test folder makes no test program")
    endif()
  endforeach()
endfunction()

function(korvane_finish_tests)
  get_property(tests GLOBAL PROPERTY KORVANE_TESTS)
  get_property(doubles GLOBAL PROPERTY KORVANE_DOUBLES)
  set(needed ${doubles})
  foreach(program setup launcher)
    if(TARGET ${program})
      list(APPEND needed ${program})
    endif()
  endforeach()
  if(needed)
    foreach(test IN LISTS tests)
      add_dependencies(${test} ${needed})
    endforeach()
  endif()
endfunction()
