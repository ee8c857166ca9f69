# The desktop program on Linux: GTK 3 + WebKitGTK 4.1 window, Ayatana tray, keybinder-3.0
# for the shortcuts, and the page's assets compressed into the executable.
pkg_check_modules(VELMORA_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(VELMORA_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(VELMORA_INDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
pkg_check_modules(VELMORA_KEYBINDER REQUIRED IMPORTED_TARGET keybinder-3.0)
# The XEmbed tray is found through its X selection.
pkg_check_modules(VELMORA_X11 REQUIRED IMPORTED_TARGET x11)
find_package(ZLIB REQUIRED)

# The page's assets and the shell logic every shell shares.
include(${CMAKE_CURRENT_LIST_DIR}/shell-common.cmake)

# ---- the program --------------------------------------------------------------------------
# The entry every shell shares, and the GTK shell (src/shell/gtk/).
file(GLOB VELMORA_GTK_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/gtk/*.cpp)
add_executable(velmora ${CMAKE_SOURCE_DIR}/src/shell/main.cpp ${VELMORA_GTK_SHELL_SOURCES})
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
