# The WebView2 SDK of the Windows build: its headers and WebView2Loader.dll, restored by
# scripts/webview2-sdk into a per-machine cache (never into the repository). Defines
# webview2::headers (an interface target with PINNACOVE_HAS_WEBVIEW2) and
# PINNACOVE_WEBVIEW2_LOADER_DLL when the SDK is there; without it the embedded web view is
# left out. With CI=true a missing SDK fails the configuration.

# pinnacove_copy_webview2_loader(<target>): puts WebView2Loader.dll beside the target's program,
# where the embedded web view loads it from at run time.
function(pinnacove_copy_webview2_loader target)
  if(PINNACOVE_WEBVIEW2_LOADER_DLL)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${PINNACOVE_WEBVIEW2_LOADER_DLL}" "$<TARGET_FILE_DIR:${target}>"
      VERBATIM)
  endif()
endfunction()

if(NOT WIN32)
  return()
endif()

file(STRINGS "${CMAKE_SOURCE_DIR}/scripts/webview2/WebView2Sdk.csproj" _wv2_line REGEX "<WebView2Version>")
string(REGEX REPLACE ".*<WebView2Version>([^<]+)</WebView2Version>.*" "\\1" PINNACOVE_WEBVIEW2_VERSION "${_wv2_line}")

if(DEFINED ENV{PINNACOVE_WEBVIEW2_CACHE})
  set(_wv2_cache "$ENV{PINNACOVE_WEBVIEW2_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_wv2_cache "$ENV{XDG_CACHE_HOME}/pinnacove/webview2")
else()
  set(_wv2_cache "$ENV{HOME}/.cache/pinnacove/webview2")
endif()
set(PINNACOVE_WEBVIEW2_SDK "${_wv2_cache}/microsoft.web.webview2/${PINNACOVE_WEBVIEW2_VERSION}/build/native"
    CACHE PATH "The WebView2 SDK's build/native folder (printed by scripts/webview2-sdk)")

if(NOT EXISTS "${PINNACOVE_WEBVIEW2_SDK}/include/WebView2.h" OR
   NOT EXISTS "${PINNACOVE_WEBVIEW2_SDK}/x64/WebView2Loader.dll")
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "The WebView2 SDK ${PINNACOVE_WEBVIEW2_VERSION} is not in ${PINNACOVE_WEBVIEW2_SDK}: run scripts/webview2-sdk")
  endif()
  message(STATUS "WebView2 SDK not found in ${PINNACOVE_WEBVIEW2_SDK}: the embedded web view is left out")
  return()
endif()
message(STATUS "WebView2 SDK ${PINNACOVE_WEBVIEW2_VERSION}: ${PINNACOVE_WEBVIEW2_SDK}")

# WebView2.h includes "EventToken.h"; mingw-w64 ships it as eventtoken.h, and the build runs on
# a case-sensitive file system. A forwarding header of our own in the build tree bridges that.
set(_wv2_alias "${CMAKE_BINARY_DIR}/webview2-include")
file(WRITE "${_wv2_alias}/EventToken.h.in" "#pragma once\n#include <eventtoken.h>\n")
configure_file("${_wv2_alias}/EventToken.h.in" "${_wv2_alias}/EventToken.h" COPYONLY)

add_library(webview2_headers INTERFACE)
add_library(webview2::headers ALIAS webview2_headers)
target_include_directories(webview2_headers SYSTEM INTERFACE "${PINNACOVE_WEBVIEW2_SDK}/include" "${_wv2_alias}")
target_compile_definitions(webview2_headers INTERFACE PINNACOVE_HAS_WEBVIEW2=1)
set(PINNACOVE_WEBVIEW2_LOADER_DLL "${PINNACOVE_WEBVIEW2_SDK}/x64/WebView2Loader.dll")
