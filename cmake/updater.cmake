# Self-updater: release record over HTTPS, minisign verification, replacement of the
# executable in place. No GUI; the shell links it, tests/updater tests it alone. One library
# on both systems with a platform part behind each seam: libcurl and libsodium on Linux,
# WinHTTP and libgcrypt on Windows.
set(VELMORA_UPDATER_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
file(GLOB VELMORA_UPDATER_SOURCES CONFIGURE_DEPENDS ${VELMORA_UPDATER_ROOT}/src/shell/updater/*.cpp)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  pkg_check_modules(VELMORA_CURL REQUIRED IMPORTED_TARGET libcurl>=7.85)
  pkg_check_modules(VELMORA_SODIUM REQUIRED IMPORTED_TARGET libsodium>=1.0.16)
  list(FILTER VELMORA_UPDATER_SOURCES EXCLUDE REGEX "/(http_fetch_winhttp|signing_crypto_gcrypt)\\.cpp$")
  set(VELMORA_UPDATER_PLATFORM_LIBS PkgConfig::VELMORA_CURL PkgConfig::VELMORA_SODIUM)
elseif(WIN32)
  # Debian's libgcrypt-mingw-w64-dev: linked statically, so velmora.exe ships no crypto DLL.
  find_path(VELMORA_GCRYPT_INCLUDE gcrypt.h)
  find_library(VELMORA_GCRYPT_STATIC NAMES libgcrypt.a)
  find_library(VELMORA_GPG_ERROR_STATIC NAMES libgpg-error.a)
  if(NOT VELMORA_GCRYPT_INCLUDE OR NOT VELMORA_GCRYPT_STATIC OR NOT VELMORA_GPG_ERROR_STATIC)
    message(STATUS "velmora_updater: no libgcrypt for mingw-w64 (Debian's libgcrypt-mingw-w64-dev); not built for Windows")
    return()
  endif()
  list(FILTER VELMORA_UPDATER_SOURCES EXCLUDE REGEX "/(http_fetch_curl|signing_crypto_sodium)\\.cpp$")
  set(VELMORA_UPDATER_PLATFORM_LIBS ${VELMORA_GCRYPT_STATIC} ${VELMORA_GPG_ERROR_STATIC} winhttp ws2_32)
else()
  message(STATUS "velmora_updater: not built for ${CMAKE_SYSTEM_NAME}")
  return()
endif()

add_library(velmora_updater STATIC ${VELMORA_UPDATER_SOURCES})
target_include_directories(velmora_updater PUBLIC ${VELMORA_UPDATER_ROOT}/src)
target_link_libraries(velmora_updater
  PUBLIC nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE ${VELMORA_UPDATER_PLATFORM_LIBS})
if(WIN32)
  target_include_directories(velmora_updater PRIVATE ${VELMORA_GCRYPT_INCLUDE})
  target_compile_definitions(velmora_updater PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
endif()

# The updater stands on the base layer only (AppError, json).
target_link_libraries(velmora_updater PUBLIC velmora_base)

if(NOT DEFINED VELMORA_UPDATE_ENDPOINT OR NOT DEFINED VELMORA_UPDATE_PUBKEY)
  message(FATAL_ERROR "velmora_updater needs VELMORA_UPDATE_ENDPOINT and VELMORA_UPDATE_PUBKEY")
endif()
target_compile_definitions(velmora_updater PRIVATE
  VELMORA_UPDATE_ENDPOINT="${VELMORA_UPDATE_ENDPOINT}"
  VELMORA_UPDATE_PUBKEY="${VELMORA_UPDATE_PUBKEY}")
if(VELMORA_TEST_HOOKS)
  target_compile_definitions(velmora_updater PRIVATE VELMORA_TEST_HOOKS=1)
endif()
