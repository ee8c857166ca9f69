# Windows platform layer: Win32 (CreateProcessW, known folders, the registry) and the tools
# powershell.exe, where and taskkill. The pure *_text.cpp pieces are added for
# every platform by the top-level file.
file(GLOB VELMORA_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/windows/*.cpp)
list(FILTER VELMORA_PLATFORM_SOURCES EXCLUDE REGEX "_text\\.cpp$")
set(VELMORA_PLATFORM_LIBS shell32 ole32 uuid advapi32 bcrypt)
set(VELMORA_PLATFORM_DEFINITIONS UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# The Debian package's headers serve the cross build as they are; its CMake package is not
# visible under the mingw root, and /usr/include itself must stay out of the include path.
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(VELMORA_JSON_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
  if(NOT EXISTS ${VELMORA_JSON_INCLUDE}/nlohmann/json.hpp)
    file(MAKE_DIRECTORY ${VELMORA_JSON_INCLUDE})
    file(CREATE_LINK /usr/include/nlohmann ${VELMORA_JSON_INCLUDE}/nlohmann SYMBOLIC)
  endif()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${VELMORA_JSON_INCLUDE})
endif()
