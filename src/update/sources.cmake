target_sources(halodraft_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/update_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/updater.cpp)
target_sources(halodraft_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/auto_update.cpp)
