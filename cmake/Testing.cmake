include(GoogleTest)

# pinnacove_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# One GoogleTest executable (each test may take TIMEOUT seconds, 60 unless given); natively it runs directly, in the Windows build under Wine
# through the cross-compiling emulator. Discovery happens at test time so that the build
# never starts Wine.
function(pinnacove_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} deps::gmock deps::gtest_main)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# pinnacove_desktop_session_test(<name>): the test program shows windows, menus or dialogs, or
# sends input. Such tests share the session's focus and keyboard state (a menu closes when
# another test takes the focus; under Wine a focus change drops keys SendInput holds), so
# ctest never runs two of them side by side. The tests are only known once discovered (at
# test time), so the lock is set by a file that ctest reads after the discovery.
function(pinnacove_desktop_session_test name)
  pinnacove_test_resource_lock(${name} win32-desktop-session)
endfunction()

# pinnacove_test_resource_lock(<name> <lock>): no two tests holding <lock> run side by side, for
# tests that share state outside their process (the prefix's Start menu, say).
function(pinnacove_test_resource_lock name lock)
  set(_lock "${CMAKE_CURRENT_BINARY_DIR}/${name}_${lock}_lock.cmake")
  file(WRITE "${_lock}" "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK ${lock})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_lock}")
endfunction()

# pinnacove_windows_only_benchmark(<target>): the benchmark has no native build, so the Windows
# build keeps building it by default (or nothing would compile it).
function(pinnacove_windows_only_benchmark target)
  set_target_properties(${target} PROPERTIES PINNACOVE_WINDOWS_ONLY ON)
endfunction()

# pinnacove_exclude_benchmarks(<dir> [KEEP_WINDOWS_ONLY]): the benchmark programs (targets named
# *_bench) defined in <dir> and below it are built only when asked for; with KEEP_WINDOWS_ONLY
# those marked by pinnacove_windows_only_benchmark stay in the default build.
function(pinnacove_exclude_benchmarks dir)
  cmake_parse_arguments(ARG "KEEP_WINDOWS_ONLY" "" "" ${ARGN})
  get_property(_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    if(NOT _target MATCHES "_bench$")
      continue()
    endif()
    get_target_property(_windows_only ${_target} PINNACOVE_WINDOWS_ONLY)
    if(ARG_KEEP_WINDOWS_ONLY AND _windows_only)
      continue()
    endif()
    set_target_properties(${_target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endforeach()
  get_property(_subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(_subdir IN LISTS _subdirs)
    if(ARG_KEEP_WINDOWS_ONLY)
      pinnacove_exclude_benchmarks("${_subdir}" KEEP_WINDOWS_ONLY)
    else()
      pinnacove_exclude_benchmarks("${_subdir}")
    endif()
  endforeach()
endfunction()
