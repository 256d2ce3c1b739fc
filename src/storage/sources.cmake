target_sources(halodraft_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/settings_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_db.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_processing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/durable_file.cpp)
target_link_libraries(halodraft_core PUBLIC Qt5::Sql)
