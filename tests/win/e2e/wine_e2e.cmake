# Quendal.exe against cad-standin.exe, two processes under the same Wine prefix, talking COM
# through the Running Object Table. The registration runs first as a fixture.
if(TARGET cad-standin)
  add_test(NAME WineE2E.RegisterStandin COMMAND cad-standin --register)
  set_tests_properties(WineE2E.RegisterStandin PROPERTIES LABELS wine-e2e FIXTURES_SETUP standin_registered)

  set(_e2e_sources batch_paths_wine_test.cpp busy_attachment_wine_test.cpp busy_filter_wine_test.cpp busy_wine_test.cpp
    early_binding_test.cpp flat_pattern_wine_test.cpp folder_scope_wine_test.cpp record_wine_test.cpp script_client_test.cpp
    view_restore_wine_test.cpp
    wine_e2e_test.cpp)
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

  # The drawing's PDF that Quendal.exe had cad-standin.exe print under Wine, read back on the
  # Linux side by poppler, a reader nobody here wrote.
  set(_pdf ${CMAKE_CURRENT_BINARY_DIR}/wine-drawing.pdf)
  add_test(NAME WineE2E.DrawingPdfLeftForPoppler
           COMMAND quendal_wine_e2e_tests --gtest_filter=WineE2E.ADrawingsPdfIsWrittenEndToEnd)
  set_tests_properties(WineE2E.DrawingPdfLeftForPoppler PROPERTIES LABELS wine-e2e RUN_SERIAL TRUE TIMEOUT 120
                       FIXTURES_REQUIRED standin_registered FIXTURES_SETUP wine_drawing_pdf
                       ENVIRONMENT "LC_ALL=de_DE.UTF-8;QUENDAL_PDF_OUT=Z:${_pdf}")
  add_test(NAME WineE2E.DrawingPdfReadByPoppler
           COMMAND ${CMAKE_COMMAND} -DPDF=${_pdf} -P ${CMAKE_CURRENT_LIST_DIR}/check_drawing_pdf.cmake)
  set_tests_properties(WineE2E.DrawingPdfReadByPoppler PROPERTIES LABELS wine-e2e FIXTURES_REQUIRED wine_drawing_pdf)

  # The flat pattern's DXF that a macro had cad-standin.exe write under Wine, read back the same
  # way by ezdxf (Debian's python3-ezdxf).
  set(_dxf ${CMAKE_CURRENT_BINARY_DIR}/wine-flat-pattern.dxf)
  add_test(NAME WineE2E.FlatPatternDxfLeftForEzdxf
           COMMAND quendal_wine_e2e_tests --gtest_filter=ScriptClientCamera.*)
  set_tests_properties(WineE2E.FlatPatternDxfLeftForEzdxf PROPERTIES LABELS wine-e2e RUN_SERIAL TRUE TIMEOUT 120
                       FIXTURES_REQUIRED standin_registered FIXTURES_SETUP wine_flat_dxf
                       ENVIRONMENT "LC_ALL=de_DE.UTF-8;QUENDAL_DXF_OUT=Z:${_dxf}")
  add_test(NAME WineE2E.FlatPatternDxfReadByEzdxf
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_flat_dxf.py ${_dxf})
  set_tests_properties(WineE2E.FlatPatternDxfReadByEzdxf PROPERTIES LABELS wine-e2e FIXTURES_REQUIRED wine_flat_dxf)

  # The flat pattern Quendal.exe itself asked for under Wine, read back by ezdxf on the Linux side.
  set(_quendal_dxf ${CMAKE_CURRENT_BINARY_DIR}/wine-quendal-flat-pattern.dxf)
  add_test(NAME WineFlatPattern.DxfLeftForEzdxf COMMAND quendal_wine_e2e_tests --gtest_filter=WineFlatPattern.*)
  set_tests_properties(WineFlatPattern.DxfLeftForEzdxf PROPERTIES LABELS wine-e2e RUN_SERIAL TRUE TIMEOUT 120
                       FIXTURES_REQUIRED standin_registered FIXTURES_SETUP wine_quendal_dxf
                       ENVIRONMENT "LC_ALL=de_DE.UTF-8;QUENDAL_FLAT_PATTERN_OUT=Z:${_quendal_dxf}")
  add_test(NAME WineFlatPattern.DxfReadByEzdxf
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/read_flat_pattern.py ${_quendal_dxf})
  set_tests_properties(WineFlatPattern.DxfReadByEzdxf PROPERTIES LABELS wine-e2e FIXTURES_REQUIRED wine_quendal_dxf)
endif()
