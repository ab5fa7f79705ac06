# Precompiled headers. Nearly every file includes the JSON library and the same standard
# headers, and parsing them was about two thirds of a typical file's compile time; the tests
# add GoogleTest and gMock on top. One header is precompiled for the program's code and one for
# the tests, each once per build, and every C++ target reuses one of them.
#
# The compiler cache stores the precompiled headers too (the sloppiness set beside its launcher
# in the top CMakeLists.txt), so a clean clone gets the same header back and hits the cache for
# every file that uses it.

set(_pinnacove_pch_headers
    <algorithm> <atomic> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex>
    <optional> <set> <string> <string_view> <unordered_map> <utility> <variant> <vector>
    <nlohmann/json.hpp>)

file(WRITE "${CMAKE_BINARY_DIR}/pinnacove_pch.cpp" "// The owner of the shared precompiled header.\n")

# The owners link what their users link, so the header is built with the same definitions
# (UNICODE and the Windows version in the Windows build, GoogleTest's threading switch).
add_library(pinnacove_pch STATIC "${CMAKE_BINARY_DIR}/pinnacove_pch.cpp")
target_link_libraries(pinnacove_pch PRIVATE pinnacove_base deps::json)
target_precompile_headers(pinnacove_pch PRIVATE ${_pinnacove_pch_headers})

if(PINNACOVE_TESTS)
  add_library(pinnacove_test_pch STATIC "${CMAKE_BINARY_DIR}/pinnacove_pch.cpp")
  target_link_libraries(pinnacove_test_pch PRIVATE pinnacove_base deps::json deps::gmock deps::gtest)
  target_precompile_headers(pinnacove_test_pch PRIVATE ${_pinnacove_pch_headers} <gtest/gtest.h>
                            <gmock/gmock.h>)
  # The test programs' optimisation level (top CMakeLists.txt); the header is built at the same.
  target_compile_options(pinnacove_test_pch PRIVATE ${PINNACOVE_TEST_COMPILE_OPTIONS})
endif()

# _pinnacove_builds_on_base(<target> <out>): whether <target> links pinnacove_base, directly or
# through the project's other libraries.
function(_pinnacove_builds_on_base target out)
  set(_found FALSE)
  set(_queue ${target})
  set(_seen "")
  while(_queue AND NOT _found)
    list(POP_FRONT _queue _t)
    if(_t IN_LIST _seen OR NOT TARGET ${_t})
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_aliased ${_t} ALIASED_TARGET)
    if(_aliased)
      set(_t ${_aliased})
    endif()
    if(_t STREQUAL "pinnacove_base")
      set(_found TRUE)
      break()
    endif()
    get_target_property(_imported ${_t} IMPORTED)
    if(_imported)
      continue()
    endif()
    foreach(_property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(_deps ${_t} ${_property})
      if(_deps)
        foreach(_dep IN LISTS _deps)
          if(_dep MATCHES "^pinnacove_")
            list(APPEND _queue ${_dep})
          endif()
        endforeach()
      endif()
    endforeach()
  endwhile()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# pinnacove_reuse_pch(<dir> <owner>): every static library and executable with C++ sources
# defined in <dir> and the folders below it reuses <owner>'s precompiled header (not the DLLs,
# whose position-independent code the header was not built for).
function(pinnacove_reuse_pch dir owner)
  get_property(_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    if(_target STREQUAL owner OR _target MATCHES "^pinnacove(_test)?_pch$")
      continue()
    endif()
    get_target_property(_type ${_target} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    # A target that does not build on pinnacove_base (the Everything SDK's own code, helper
    # programs that stand alone) has neither the header's definitions nor its include folders.
    _pinnacove_builds_on_base(${_target} _on_base)
    if(NOT _on_base)
      continue()
    endif()
    get_target_property(_links ${_target} LINK_LIBRARIES)
    get_target_property(_sources ${_target} SOURCES)
    set(_cxx ${_sources})
    list(FILTER _cxx INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    if(NOT _cxx)
      continue()
    endif()
    # Programs without GoogleTest (benchmarks, helpers) take the program's header: the tests'
    # one would bring GoogleTest's `testing` namespace beside the project's own.
    set(_owner ${owner})
    if(owner STREQUAL "pinnacove_test_pch")
      if(_target MATCHES "_bench$" OR NOT _links MATCHES "gtest|gmock|pinnacove_test_support")
        set(_owner pinnacove_pch)
      endif()
    endif()
    target_precompile_headers(${_target} REUSE_FROM ${_owner})
    if(_owner STREQUAL "pinnacove_test_pch")
      target_compile_options(${_target} PRIVATE ${PINNACOVE_TEST_COMPILE_OPTIONS})
    endif()
    # The header is C++: C files beside C++ ones go without it.
    set(_c ${_sources})
    list(FILTER _c INCLUDE REGEX "\\.c$")
    if(_c)
      get_target_property(_source_dir ${_target} SOURCE_DIR)
      list(TRANSFORM _c PREPEND "${_source_dir}/" REGEX "^[^/]")
      set_source_files_properties(${_c} TARGET_DIRECTORY ${_target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(_subdir IN LISTS _subdirs)
    pinnacove_reuse_pch("${_subdir}" ${owner})
  endforeach()
endfunction()
