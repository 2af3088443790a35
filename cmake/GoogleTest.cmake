# GoogleTest from Debian's source package, built with the cross compiler.
set(KORVANE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KORVANE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(korvane_gtest_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/RestartList.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/HandleCheck.cpp)
target_link_libraries(korvane_gtest_main PUBLIC gmock gtest)
target_include_directories(korvane_gtest_main PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
target_link_libraries(korvane_gtest_main PUBLIC korvane_platform)
target_compile_options(korvane_gtest_main PRIVATE ${KORVANE_FP_FLAGS})
target_compile_definitions(korvane_gtest_main PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX ${KORVANE_TEST_DEFINITIONS})
