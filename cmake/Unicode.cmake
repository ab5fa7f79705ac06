# Character tables come from Debian's unicode-data at configure time, so string rules
# (trimming, case folding) follow the Unicode Character Database rather than ASCII.
set(PINNACOVE_UNICODE_DATA_DIR "/usr/share/unicode" CACHE PATH "Unicode Character Database folder")
set(PINNACOVE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set(_proplist "${PINNACOVE_UNICODE_DATA_DIR}/PropList.txt")
if(NOT EXISTS "${_proplist}")
  message(FATAL_ERROR "${_proplist} is missing: install Debian's unicode-data package")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_proplist}")

# pinnacove_unicode_ranges(<file> <property> <out>): the code point ranges of a property in a
# Unicode Character Database property file, as C++ initialiser lines "{0xFIRST, 0xLAST},".
function(pinnacove_unicode_ranges file property out)
  file(STRINGS "${file}" _lines REGEX "^[0-9A-F.]+ +; ${property} ")
  set(_ranges "")
  foreach(_line IN LISTS _lines)
    string(REGEX MATCH "^([0-9A-F]+)(\\.\\.([0-9A-F]+))?" _ "${_line}")
    set(_first "${CMAKE_MATCH_1}")
    set(_last "${CMAKE_MATCH_3}")
    if(NOT _last)
      set(_last "${_first}")
    endif()
    string(APPEND _ranges "    {0x${_first}, 0x${_last}},\n")
  endforeach()
  set(${out} "${_ranges}" PARENT_SCOPE)
endfunction()

pinnacove_unicode_ranges("${_proplist}" White_Space _ranges)
file(MAKE_DIRECTORY "${PINNACOVE_GENERATED_DIR}/unicode")
file(CONFIGURE OUTPUT "${PINNACOVE_GENERATED_DIR}/unicode/white_space_table.inc"
     CONTENT "// Generated from ${_proplist}; code point ranges with the White_Space property.\n${_ranges}")
