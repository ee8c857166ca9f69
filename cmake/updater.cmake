# Self-updater: release record over libcurl, minisign verification with libsodium, atomic
# replacement of the executable. No GUI; the shell links it, tests/updater tests it alone.
# Only Linux has an installer today; elsewhere the target is simply not defined.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  message(STATUS "velmora_updater: not built for ${CMAKE_SYSTEM_NAME}")
  return()
endif()

pkg_check_modules(VELMORA_CURL REQUIRED IMPORTED_TARGET libcurl>=7.85)
pkg_check_modules(VELMORA_SODIUM REQUIRED IMPORTED_TARGET libsodium>=1.0.16)

set(VELMORA_UPDATER_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
file(GLOB VELMORA_UPDATER_SOURCES CONFIGURE_DEPENDS ${VELMORA_UPDATER_ROOT}/src/shell/updater/*.cpp)

add_library(velmora_updater STATIC ${VELMORA_UPDATER_SOURCES})
target_include_directories(velmora_updater PUBLIC ${VELMORA_UPDATER_ROOT}/src)
target_link_libraries(velmora_updater
  PUBLIC nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE PkgConfig::VELMORA_CURL PkgConfig::VELMORA_SODIUM)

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
