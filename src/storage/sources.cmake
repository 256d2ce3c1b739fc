target_sources(halodraft_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/settings_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_db.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_processing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/durable_file.cpp)
# Block tables are read through SQLite's own interface (a value a cell, not a
# QVariant); the rest of the file goes through QtSql.
find_package(SQLite3 REQUIRED)
target_link_libraries(halodraft_core PUBLIC Qt5::Sql SQLite::SQLite3)
