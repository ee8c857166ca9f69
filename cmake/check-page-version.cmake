# The page's package carries the program's version; a release with two versions would
# show one in the window and report another to the updater.
file(READ "${PACKAGE_JSON}" package)
string(JSON page_version GET "${package}" version)
if(NOT page_version STREQUAL EXPECTED)
  message(FATAL_ERROR "ui/package.json has version ${page_version}, CMake project() has ${EXPECTED}")
endif()
message(STATUS "page and program are both ${EXPECTED}")
