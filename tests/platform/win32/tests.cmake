# Windows integration tests: the Win32 platform layer against real processes under Wine,
# with stand-ins for the tools Wine only stubs (see standin_tools.cpp).
set(VELMORA_WIN32_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

add_executable(velmora_win_standin ${VELMORA_WIN32_TEST_DIR}/standin_tools.cpp)
target_link_libraries(velmora_win_standin PRIVATE nlohmann_json::nlohmann_json ntdll crypt32)
target_link_options(velmora_win_standin PRIVATE -municode)
# The one stand-in under each tool's name, as the desktop application "claude.exe", and as
# the command-line "codex.exe".
set(VELMORA_STANDIN_DIR ${CMAKE_CURRENT_BINARY_DIR}/standin-tools)
set(VELMORA_STANDIN_COPIES)
foreach(name powershell where taskkill)
  list(APPEND VELMORA_STANDIN_COPIES COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:velmora_win_standin>
       ${VELMORA_STANDIN_DIR}/${name}.exe)
endforeach()
add_custom_command(TARGET velmora_win_standin POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_STANDIN_DIR} ${CMAKE_CURRENT_BINARY_DIR}/standin-apps
  ${VELMORA_STANDIN_COPIES}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:velmora_win_standin> ${CMAKE_CURRENT_BINARY_DIR}/standin-apps/claude.exe
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:velmora_win_standin> ${CMAKE_CURRENT_BINARY_DIR}/standin-apps/codex.exe
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELMORA_WIN32_TEST_DIR}/fixtures ${CMAKE_CURRENT_BINARY_DIR}/win32-fixtures)

# The test finds the stand-ins and fixtures beside itself, so the same files work when the
# build folder is copied to a Windows machine.
velmora_test_executable(velmora_integration_tests integration ${VELMORA_INTEGRATION_TESTS})
add_dependencies(velmora_integration_tests velmora_win_standin)

# velmoractl.exe driven from the host under Wine: profiles, launchers, preferences, errors.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME velmoractl_windows_scenario
    COMMAND ${Python3_EXECUTABLE} ${VELMORA_WIN32_TEST_DIR}/velmoractl_scenario.py
            --wine ${CMAKE_CROSSCOMPILING_EMULATOR} --ctl $<TARGET_FILE:velmoractl> --standin-dir ${VELMORA_STANDIN_DIR})
  set_tests_properties(velmoractl_windows_scenario PROPERTIES LABELS integration TIMEOUT 300)
endif()
