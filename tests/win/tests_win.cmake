# The Windows tests, built with MinGW and run under Wine (CMAKE_CROSSCOMPILING_EMULATOR).
# Test lists are read when ctest runs (PRE_TEST), so a build needs no Wine.
#   ctest --test-dir build-win              everything
#   ctest --test-dir build-win -L wine-e2e  the runs of Quendal.exe against cad-standin.exe

gtest_discover_tests(quendal_unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                     PROPERTIES LABELS wine-unit)

# The Windows layer: platform bodies on real files and the COM transport.
add_executable(quendal_win_tests ${CMAKE_CURRENT_LIST_DIR}/folder_listing_win_test.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/platform_win_test.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/transport_com_test.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/message_filter_test.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/dispatch_shapes_test.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/com_face_arguments_test.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/camera_transport_test.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/path_key_win_test.cpp)
target_include_directories(quendal_win_tests PRIVATE ${CMAKE_SOURCE_DIR})
find_package(nlohmann_json REQUIRED)
target_link_libraries(quendal_win_tests PRIVATE quendal_core standin_com GTest::gtest_main nlohmann_json::nlohmann_json)
# The camera's test starts cad-standin.exe beside it.
add_dependencies(quendal_win_tests cad-standin)
gtest_discover_tests(quendal_win_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                     TEST_FILTER "-WinUserLocale.*:ComTransportCamera.*" PROPERTIES LABELS wine-win
                     FIXTURES_REQUIRED standin_registered)
# Alone: it starts cad-standin.exe, whose registration in the Running Object Table the tests that
# register an object of their own there would otherwise meet.
add_test(NAME ComTransportCamera COMMAND quendal_win_tests --gtest_filter=ComTransportCamera.*)
set_tests_properties(ComTransportCamera PROPERTIES LABELS wine-win FIXTURES_REQUIRED standin_registered RUN_SERIAL TRUE
                     ENVIRONMENT "LC_ALL=de_DE.UTF-8")
# Wine takes the user locale from LC_ALL.
foreach(_locale de_DE en_US)
  add_test(NAME WinUserLocale.${_locale} COMMAND quendal_win_tests --gtest_filter=WinUserLocale.*)
  # Alone: Wine processes of one prefix running at the same time with other locales disturb it.
  set_tests_properties(WinUserLocale.${_locale} PROPERTIES LABELS wine-win ENVIRONMENT "LC_ALL=${_locale}.UTF-8"
                       RUN_SERIAL TRUE)
endforeach()

# Quendal.exe must start on a bare Windows: no MinGW runtime DLL among its imports.
add_test(NAME Quendal.ImportsOnlySystemDlls
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:quendal>
                 -P ${CMAKE_CURRENT_LIST_DIR}/check_imports.cmake)
set_tests_properties(Quendal.ImportsOnlySystemDlls PROPERTIES LABELS win-build)

# The version resource and the manifest carry the project's version.
add_test(NAME Quendal.VersionResourceIsTheProjects
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:quendal> -DVERSION=${PROJECT_VERSION}
                 -P ${CMAKE_CURRENT_LIST_DIR}/check_version.cmake)
# The designers' ZIP, made and unpacked as a designer gets it.
add_test(NAME Package.ZipUnpacksIntoQuendal
         COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DCONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/package-check -DOBJDUMP=${CMAKE_OBJDUMP}
                 -DBUILT_EXE=$<TARGET_FILE:quendal> -P ${CMAKE_CURRENT_LIST_DIR}/check_package.cmake)
set_tests_properties(Quendal.VersionResourceIsTheProjects Package.ZipUnpacksIntoQuendal PROPERTIES LABELS win-build)

include(${CMAKE_CURRENT_LIST_DIR}/e2e/wine_e2e.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/sweep/fault_sweep_wine.cmake)
