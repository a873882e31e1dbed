# Quendal.exe against cad-standin.exe, two processes under the same Wine prefix, talking COM
# through the Running Object Table. The registration runs first as a fixture.
if(TARGET cad-standin)
  add_test(NAME WineE2E.RegisterStandin COMMAND cad-standin --register)
  set_tests_properties(WineE2E.RegisterStandin PROPERTIES LABELS wine-e2e FIXTURES_SETUP standin_registered)

  set(_e2e_sources batch_paths_wine_test.cpp busy_attachment_wine_test.cpp busy_filter_wine_test.cpp busy_wine_test.cpp
    early_binding_test.cpp record_wine_test.cpp script_client_test.cpp view_restore_wine_test.cpp wine_e2e_test.cpp)
  list(TRANSFORM _e2e_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
  add_executable(quendal_wine_e2e_tests ${_e2e_sources})
  target_include_directories(quendal_wine_e2e_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(quendal_wine_e2e_tests PRIVATE UNICODE _UNICODE NOMINMAX)
  find_package(nlohmann_json REQUIRED)
  target_link_libraries(quendal_wine_e2e_tests PRIVATE GTest::gtest_main nlohmann_json::nlohmann_json user32 ole32 oleaut32 uuid)
  add_dependencies(quendal_wine_e2e_tests quendal cad-standin)
  # The programs sit beside the test program in bin/; German user locale, as the users have it.
  gtest_discover_tests(quendal_wine_e2e_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES LABELS wine-e2e FIXTURES_REQUIRED standin_registered RUN_SERIAL TRUE
                                  ENVIRONMENT "LC_ALL=de_DE.UTF-8" TIMEOUT 120)
endif()
