# `cpack -G DEB` in a build folder makes velmora_<version>_<arch>.deb from the install rules:
# the program, velmoractl, the desktop entry, the hicolor icons and the AppStream metainfo.
# Its dependencies are read from the programs themselves by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora developers <dev@velmora.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Isolated profiles for Claude and Codex, desktop and command line")
set(CPACK_PACKAGE_DESCRIPTION "Velmora keeps one isolated data folder per account for the Claude and Codex
desktop applications and their command-line tools, and starts each
application against the profile you choose. It lives in the tray and comes
with velmoractl, which runs its commands from a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velmora.app/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
