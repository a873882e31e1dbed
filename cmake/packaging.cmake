# The Windows ZIP: Quendal.exe, a commented sample Torvane.ini beside it, and the user guide.
#   cpack --config build-win/CPackConfig.cmake
install(TARGETS quendal RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/samples/Torvane.ini ${CMAKE_SOURCE_DIR}/docs/Anleitung.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Quendal)
set(CPACK_PACKAGE_VENDOR Quendal)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Quendal-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
