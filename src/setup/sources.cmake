target_sources(halodraft_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_model.cpp)
target_sources(halodraft_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/time_device_name.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/setup_ui.cmake)
