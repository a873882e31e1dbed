# cad-standin on Windows: the portable model with WIC picture encoders, served over COM.
target_sources(standin_model PRIVATE ${CMAKE_CURRENT_LIST_DIR}/picture_writer_win.cpp)
target_link_libraries(standin_model PUBLIC windowscodecs ole32 oleaut32 uuid)

add_library(standin_com STATIC ${CMAKE_CURRENT_LIST_DIR}/com_face_win.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/registration_win.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/type_library_win.cpp)
target_include_directories(standin_com PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(standin_com PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
target_link_libraries(standin_com PUBLIC standin_model ole32 oleaut32 uuid advapi32)

add_executable(cad-standin ${CMAKE_CURRENT_LIST_DIR}/main_win.cpp)
target_link_options(cad-standin PRIVATE -municode)
target_link_libraries(cad-standin PRIVATE standin_com user32)
