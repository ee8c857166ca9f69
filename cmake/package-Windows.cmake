# The per-user installer (NSIS, data/windows/velmora.nsi): velmora-<version>-setup.exe in the
# build folder, from velmora.exe, velmoractl.exe and the WebView2 loader beside them.
find_program(VELMORA_MAKENSIS makensis)
if(NOT TARGET velmora)
  return()
endif()
if(NOT VELMORA_MAKENSIS)
  message(STATUS "Velmora: makensis (Debian's nsis) is missing; the Windows installer is not built")
  return()
endif()
set(VELMORA_INSTALLER ${CMAKE_BINARY_DIR}/velmora-${PROJECT_VERSION}-setup.exe)
add_custom_command(OUTPUT ${VELMORA_INSTALLER}
  COMMAND ${VELMORA_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DFILES=$<TARGET_FILE_DIR:velmora>
          -DICON=${CMAKE_SOURCE_DIR}/data/icons/icon.ico -DOUT_FILE=${VELMORA_INSTALLER} ${CMAKE_SOURCE_DIR}/data/windows/velmora.nsi
  DEPENDS velmora velmoractl ${CMAKE_SOURCE_DIR}/data/windows/velmora.nsi
  COMMENT "Building the Windows installer"
  VERBATIM)
add_custom_target(velmora_installer ALL DEPENDS ${VELMORA_INSTALLER})
