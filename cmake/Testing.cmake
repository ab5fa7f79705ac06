include(GoogleTest)

# pinnacove_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; natively it runs directly, in the Windows build under Wine
# through the cross-compiling emulator. Discovery happens at test time so that the build
# never starts Wine.
function(pinnacove_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} deps::gmock deps::gtest_main)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 60)
endfunction()
