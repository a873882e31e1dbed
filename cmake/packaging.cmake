# The Windows ZIP for designers: one folder Quendal holding Quendal.exe (stripped), the commented
# sample Torvane.ini and the guide, the two texts with CR LF line endings for Windows' editors.
#   cpack --config build-win/CPackConfig.cmake
set(_package_texts ${CMAKE_SOURCE_DIR}/samples/Torvane.ini ${CMAKE_SOURCE_DIR}/docs/Anleitung.txt)
set(_packaged_texts)
foreach(_source IN LISTS _package_texts)
  get_filename_component(_name ${_source} NAME)
  file(READ ${_source} _text)
  string(REPLACE "\r\n" "\n" _text "${_text}")
  string(REPLACE "\n" "\r\n" _text "${_text}")
  file(WRITE ${CMAKE_BINARY_DIR}/package-texts/${_name} "${_text}")
  list(APPEND _packaged_texts ${CMAKE_BINARY_DIR}/package-texts/${_name})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_package_texts})

install(TARGETS quendal RUNTIME DESTINATION Quendal)
install(FILES ${_packaged_texts} DESTINATION Quendal)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Quendal)
set(CPACK_PACKAGE_VENDOR Quendal)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Quendal-${PROJECT_VERSION}-win64)
# The folder Quendal comes from the install destination, not from the package's file name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
