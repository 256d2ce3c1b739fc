target_sources(halodraft_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/settings_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dataprocessing.cpp)
