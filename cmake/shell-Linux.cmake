# The desktop program on Linux: GTK 3 + WebKitGTK 4.1 window, Ayatana tray, keybinder-3.0
# for the shortcuts, and the page's assets compressed into the executable.
pkg_check_modules(VELMORA_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(VELMORA_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(VELMORA_INDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
pkg_check_modules(VELMORA_KEYBINDER REQUIRED IMPORTED_TARGET keybinder-3.0)
# The XEmbed tray is found through its X selection.
pkg_check_modules(VELMORA_X11 REQUIRED IMPORTED_TARGET x11)
find_package(ZLIB REQUIRED)

# ---- embedded assets ----------------------------------------------------------------------
add_executable(velmora_embed_assets ${CMAKE_SOURCE_DIR}/tools/embed_assets.cpp)
target_link_libraries(velmora_embed_assets PRIVATE ZLIB::ZLIB)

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
  COMMAND velmora_embed_assets ${VELMORA_ASSETS_CPP} ${VELMORA_PAGE_DIR} ${CMAKE_SOURCE_DIR}/data/icons ${VELMORA_PAGE_PLACEHOLDER}
  DEPENDS velmora_embed_assets ${VELMORA_PAGE_FILES} ${VELMORA_ICON_FILES}
  COMMENT "Embedding the page assets (${VELMORA_PAGE_DIR})"
  VERBATIM)

# ---- shell logic without GTK (tested on its own) ------------------------------------------
add_library(velmora_shell_logic STATIC
  ${CMAKE_SOURCE_DIR}/src/shell/shell_config.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/bridge_protocol.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/assets.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/update_service.cpp
  ${VELMORA_ASSETS_CPP})
target_include_directories(velmora_shell_logic PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(velmora_shell_logic PUBLIC velmora_app ZLIB::ZLIB)
if(NOT TARGET velmora_updater)
  message(FATAL_ERROR "the desktop program needs the updater (cmake/updater.cmake)")
endif()
target_link_libraries(velmora_shell_logic PUBLIC velmora_updater)

# ---- the program --------------------------------------------------------------------------
add_executable(velmora
  ${CMAKE_SOURCE_DIR}/src/shell/main.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/gtk_shell.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/window.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/scheme.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/bridge.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/shell_ops.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/tray.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/keybinder_shortcuts.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/portal_shortcuts.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/single_instance.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/startup_stop_dialog.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/tray_host.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/ui_without_gl.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/page_residency.cpp)
if(VELMORA_TEST_HOOKS)
  # The page's release delay may then be shortened from the environment.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/shell/gtk/page_residency.cpp PROPERTIES COMPILE_DEFINITIONS VELMORA_TEST_HOOKS=1)
endif()
target_link_libraries(velmora PRIVATE velmora_shell_logic
  PkgConfig::VELMORA_GTK PkgConfig::VELMORA_WEBKIT PkgConfig::VELMORA_INDICATOR PkgConfig::VELMORA_KEYBINDER PkgConfig::VELMORA_X11)
# GTK and AppIndicator headers use constructs that -Wpedantic flags; keep our own code strict.
# Only these two call deprecated GTK API (the window's WM class, the XEmbed status icon).
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/window.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/tray.cpp
  PROPERTIES COMPILE_OPTIONS "-Wno-deprecated-declarations")

include(GNUInstallDirs)
install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/32x32.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME velmora.png)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/128x128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps RENAME velmora.png)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/128x128@2x.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME velmora.png)
# AppStream metainfo: software centres list the program from it. The release line carries
# this version and the build's date (SOURCE_DATE_EPOCH, when set, keeps it reproducible).
string(TIMESTAMP VELMORA_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${CMAKE_SOURCE_DIR}/data/io.velmora.Velmora.metainfo.xml
  ${CMAKE_BINARY_DIR}/generated/io.velmora.Velmora.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/io.velmora.Velmora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
