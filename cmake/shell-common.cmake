# What every desktop shell shares: the page's assets compressed into the program, and the
# shell logic without a toolkit (tested on its own). Included by cmake/shell-<System>.cmake.
# ---- embedded assets ----------------------------------------------------------------------
add_executable(velmora_embed_assets ${CMAKE_SOURCE_DIR}/tools/embed_assets.cpp)
target_link_libraries(velmora_embed_assets PRIVATE ZLIB::ZLIB)
# A cross build runs its own embedder through the emulator (Wine).
set(VELMORA_EMBED_COMMAND $<TARGET_FILE:velmora_embed_assets>)
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(VELMORA_EMBED_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:velmora_embed_assets>)
endif()

# Watching ui/dist even while it is missing makes the build reconfigure once the page is built.
file(GLOB_RECURSE VELMORA_UI_DIST_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/dist/*)
if(EXISTS ${CMAKE_SOURCE_DIR}/ui/dist/index.html)
  set(VELMORA_PAGE_DIR ${CMAKE_SOURCE_DIR}/ui/dist)
  set(VELMORA_PAGE_PLACEHOLDER 0)
  set(VELMORA_PAGE_FILES ${VELMORA_UI_DIST_FILES})
else()
  message(STATUS "Velmora: ui/dist is not built; embedding the placeholder page from data/placeholder (build the page with: cd ui && npm run build)")
  set(VELMORA_PAGE_DIR ${CMAKE_SOURCE_DIR}/data/placeholder)
  set(VELMORA_PAGE_PLACEHOLDER 1)
  file(GLOB_RECURSE VELMORA_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/placeholder/*)
endif()
file(GLOB VELMORA_ICON_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/icons/*.png)

set(VELMORA_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/velmora_assets.cpp)
add_custom_command(
  OUTPUT ${VELMORA_ASSETS_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${VELMORA_EMBED_COMMAND} ${VELMORA_ASSETS_CPP} ${VELMORA_PAGE_DIR} ${CMAKE_SOURCE_DIR}/data/icons
  DEPENDS velmora_embed_assets ${VELMORA_PAGE_FILES} ${VELMORA_ICON_FILES}
  COMMENT "Embedding the page assets (${VELMORA_PAGE_DIR})"
  VERBATIM)

# ---- shell logic without GTK (tested on its own) ------------------------------------------
# Every source directly in src/shell/ but the entry (main.cpp, linked into the program).
file(GLOB VELMORA_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/*.cpp)
list(FILTER VELMORA_SHELL_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(velmora_shell_logic STATIC ${VELMORA_SHELL_SOURCES} ${VELMORA_ASSETS_CPP})
target_include_directories(velmora_shell_logic PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(velmora_shell_logic PUBLIC velmora_app ZLIB::ZLIB)
if(NOT TARGET velmora_updater)
  message(FATAL_ERROR "the desktop program needs the updater (cmake/updater.cmake)")
endif()
target_link_libraries(velmora_shell_logic PUBLIC velmora_updater)

