# The fault sweep under Wine, and what the COM transport hands on when the host fails or dies:
# one test, as the sweep prints one summary over all its runs. Each run and call is bounded by
# the test itself, so the limit here only covers a sweep of hung runs.
if(TARGET cad-standin)
  find_package(nlohmann_json REQUIRED)
  add_executable(quendal_wine_fault_sweep ${CMAKE_CURRENT_LIST_DIR}/fault_sweep_wine_test.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/com_faults_wine_test.cpp)
  target_include_directories(quendal_wine_fault_sweep PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(quendal_wine_fault_sweep PRIVATE UNICODE _UNICODE NOMINMAX)
  target_link_libraries(quendal_wine_fault_sweep PRIVATE quendal_core GTest::gtest_main nlohmann_json::nlohmann_json user32)
  add_dependencies(quendal_wine_fault_sweep quendal cad-standin)
  add_test(NAME WineE2E.FaultSweep COMMAND quendal_wine_fault_sweep)
  set_tests_properties(WineE2E.FaultSweep PROPERTIES LABELS wine-e2e FIXTURES_REQUIRED standin_registered
                       RUN_SERIAL TRUE ENVIRONMENT "LC_ALL=de_DE.UTF-8" TIMEOUT 1200)
endif()
