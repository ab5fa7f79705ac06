# Full lower-case mapping from Debian's unicode-data, generated at configure time:
# simple mappings from UnicodeData.txt, the unconditional multi-character ones from
# SpecialCasing.txt, and the Cased / Case_Ignorable ranges that the final-sigma rule needs.
set(_ucd "${PINNACOVE_UNICODE_DATA_DIR}/UnicodeData.txt")
set(_special "${PINNACOVE_UNICODE_DATA_DIR}/SpecialCasing.txt")
set(_derived "${PINNACOVE_UNICODE_DATA_DIR}/DerivedCoreProperties.txt")
foreach(_file IN ITEMS "${_ucd}" "${_special}" "${_derived}")
  if(NOT EXISTS "${_file}")
    message(FATAL_ERROR "${_file} is missing: install Debian's unicode-data package")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_file}")
endforeach()

# Field 13 of UnicodeData.txt is the simple lower-case mapping.
file(STRINGS "${_ucd}" _lines REGEX "^[0-9A-F]+;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[0-9A-F]+;")
set(_simple "")
foreach(_line IN LISTS _lines)
  string(REGEX MATCH "^([0-9A-F]+);[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;([0-9A-F]+);" _ "${_line}")
  string(APPEND _simple "    {0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}},\n")
endforeach()

# SpecialCasing.txt: code; lower; title; upper; [condition;] # comment. Only entries without a
# condition apply everywhere, and of those only the ones whose lower form differs from the code.
file(STRINGS "${_special}" _lines REGEX "^[0-9A-F]+; [0-9A-F ]*; [0-9A-F ]*; [0-9A-F ]*; #")
set(_multi "")
foreach(_line IN LISTS _lines)
  string(REGEX MATCH "^([0-9A-F]+); ([0-9A-F ]*);" _ "${_line}")
  set(_code "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" _lower)
  if(NOT _lower STREQUAL _code)
    string(REPLACE " " ", 0x" _lower "${_lower}")
    string(APPEND _multi "    {0x${_code}, {0x${_lower}}},\n")
  endif()
endforeach()

pinnacove_unicode_ranges("${_derived}" Cased _cased)
pinnacove_unicode_ranges("${_derived}" Case_Ignorable _ignorable)

file(MAKE_DIRECTORY "${PINNACOVE_GENERATED_DIR}/unicode")
file(CONFIGURE OUTPUT "${PINNACOVE_GENERATED_DIR}/unicode/lower_simple_table.inc"
     CONTENT "// Generated from ${_ucd}; code point, simple lower-case mapping.\n${_simple}")
file(CONFIGURE OUTPUT "${PINNACOVE_GENERATED_DIR}/unicode/lower_special_table.inc"
     CONTENT "// Generated from ${_special}; unconditional multi-character lower-case mappings.\n${_multi}")
file(CONFIGURE OUTPUT "${PINNACOVE_GENERATED_DIR}/unicode/cased_table.inc"
     CONTENT "// Generated from ${_derived}; ranges with the Cased property.\n${_cased}")
file(CONFIGURE OUTPUT "${PINNACOVE_GENERATED_DIR}/unicode/case_ignorable_table.inc"
     CONTENT "// Generated from ${_derived}; ranges with the Case_Ignorable property.\n${_ignorable}")
