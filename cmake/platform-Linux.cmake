# Linux platform layer: /proc, POSIX spawn, GIO for opening launchers and web addresses.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)
file(GLOB_RECURSE VELMORA_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/linux/*.cpp)
set(VELMORA_PLATFORM_LIBS PkgConfig::GIO)
