# Quendal.exe's version resource and manifest, filled at configure time from project(VERSION),
# the one place the version is written.
set(_parts)
foreach(_part MAJOR MINOR PATCH TWEAK)
  set(_value "${PROJECT_VERSION_${_part}}")
  if(_value STREQUAL "")
    set(_value 0)
  endif()
  list(APPEND _parts ${_value})
endforeach()
list(JOIN _parts "." QUENDAL_VERSION_FULL)
list(JOIN _parts ", " QUENDAL_VERSION_COMMAS)

configure_file(${CMAKE_SOURCE_DIR}/platform/quendal.manifest.in ${CMAKE_BINARY_DIR}/platform/quendal.manifest @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/platform/quendal.rc.in ${CMAKE_BINARY_DIR}/platform/quendal.rc @ONLY)
target_sources(quendal PRIVATE ${CMAKE_BINARY_DIR}/platform/quendal.rc)
# The resource includes the manifest: a changed manifest rebuilds the resource.
set_source_files_properties(${CMAKE_BINARY_DIR}/platform/quendal.rc PROPERTIES
                            OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/platform/quendal.manifest)
