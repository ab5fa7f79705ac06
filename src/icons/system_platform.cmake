# The shell half of the icon library: shell icon images, icon cache files and previews,
# shortcut files, search result icons and the IconPlatform they make up. The Win32 sources
# on Windows; natively the same policy over a shell that finds nothing.
set(_icons "${CMAKE_CURRENT_LIST_DIR}")
add_library(pinnacove_icon_shell STATIC
  "${_icons}/icon_files.cpp"
  "${_icons}/search_icons.cpp"
  "${_icons}/shell_image.cpp"
  "${_icons}/shell_image_pixels.cpp"
  "${_icons}/shortcut_file.cpp"
  "${_icons}/system_platform.cpp")
if(WIN32)
  target_sources(pinnacove_icon_shell PRIVATE
    "${_icons}/shell_image_win32.cpp"
    "${_icons}/shell_win32.cpp"
    "${_icons}/shortcut_file_win32.cpp")
  target_link_libraries(pinnacove_icon_shell PUBLIC shell32 ole32 uuid comctl32 gdi32)
else()
  target_sources(pinnacove_icon_shell PRIVATE
    "${_icons}/shell_image_none.cpp"
    "${_icons}/shortcut_file_none.cpp")
endif()
target_link_libraries(pinnacove_icon_shell PUBLIC
  pinnacove_image_data pinnacove_icons_targets pinnacove_framework pinnacove_local_data)

# The preview commands live with the other command bodies.
target_sources(pinnacove_commands PRIVATE "${CMAKE_SOURCE_DIR}/src/commands/icon_preview.cpp")
target_link_libraries(pinnacove_commands PUBLIC pinnacove_icon_shell)
unset(_icons)
