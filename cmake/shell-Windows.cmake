# The desktop program on Windows: a Win32 window hosting WebView2, Shell_NotifyIconW tray,
# RegisterHotKey shortcuts, and the page's assets compressed into the executable. The
# WebView2 SDK comes from NuGet (cmake/webview2-sdk.csproj, restored by tools/install-deps.sh
# into this build's webview2-sdk folder); without it velmora.exe is not built.
file(READ ${CMAKE_SOURCE_DIR}/cmake/webview2-sdk.csproj VELMORA_WEBVIEW2_PROJECT)
string(REGEX MATCH "Include=\"Microsoft.Web.WebView2\" Version=\"([^\"]+)\"" _ "${VELMORA_WEBVIEW2_PROJECT}")
set(VELMORA_WEBVIEW2_VERSION ${CMAKE_MATCH_1})
set(VELMORA_WEBVIEW2_SDK ${CMAKE_BINARY_DIR}/webview2-sdk/packages/microsoft.web.webview2/${VELMORA_WEBVIEW2_VERSION}
  CACHE PATH "The restored Microsoft.Web.WebView2 package")
if(NOT EXISTS ${VELMORA_WEBVIEW2_SDK}/build/native/include/WebView2.h)
  message(STATUS "Velmora: no WebView2 SDK ${VELMORA_WEBVIEW2_VERSION} in ${VELMORA_WEBVIEW2_SDK} (tools/install-deps.sh fetches it with dotnet); the Windows shell velmora.exe is not built")
  return()
endif()

find_package(ZLIB)
if(NOT ZLIB_FOUND)
  message(STATUS "Velmora: no zlib for mingw-w64 (Debian's libz-mingw-w64-dev); the Windows shell velmora.exe is not built")
  return()
endif()

if(NOT TARGET velmora_updater)
  message(STATUS "Velmora: no updater library for Windows (Debian's libgcrypt-mingw-w64-dev); the Windows shell velmora.exe is not built")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/shell-common.cmake)

# The SDK's header includes "EventToken.h", which mingw-w64 spells in lower case.
set(VELMORA_WEBVIEW2_SHIM ${CMAKE_BINARY_DIR}/generated/webview2-shim)
file(WRITE ${VELMORA_WEBVIEW2_SHIM}/EventToken.h "#include <eventtoken.h>\n")
add_library(velmora_webview2_sdk INTERFACE)
target_include_directories(velmora_webview2_sdk SYSTEM INTERFACE ${VELMORA_WEBVIEW2_SDK}/build/native/include ${VELMORA_WEBVIEW2_SHIM})

file(GLOB VELMORA_WIN32_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/win32/*.cpp)
# The shell's pieces as a library, so the tests link the same code as the program.
list(FILTER VELMORA_WIN32_SHELL_SOURCES EXCLUDE REGEX "/entry\\.cpp$")
add_library(velmora_win32_shell STATIC ${VELMORA_WIN32_SHELL_SOURCES})
target_compile_definitions(velmora_win32_shell PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
target_link_libraries(velmora_win32_shell PUBLIC velmora_shell_logic velmora_webview2_sdk
  user32 gdi32 shell32 shlwapi ole32 uuid comctl32)

# GUI subsystem: no console window; the "[velmora] " lines go to the log (docs/windows.md).
add_executable(velmora WIN32 ${CMAKE_SOURCE_DIR}/src/shell/main.cpp ${CMAKE_SOURCE_DIR}/src/shell/win32/entry.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/win32/velmora.rc)
target_link_libraries(velmora PRIVATE velmora_win32_shell)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/shell/win32/velmora.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/src/shell/win32/velmora.manifest;${CMAKE_SOURCE_DIR}/data/icons/icon.ico")
target_include_directories(velmora PRIVATE ${CMAKE_SOURCE_DIR})
# The loader that finds the installed runtime ships beside the program.
add_custom_command(TARGET velmora POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELMORA_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll $<TARGET_FILE_DIR:velmora>/WebView2Loader.dll
  VERBATIM)
set(VELMORA_WEBVIEW2_LOADER ${VELMORA_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll)
