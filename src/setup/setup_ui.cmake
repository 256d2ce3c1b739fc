# The controller set-up view and its widgets, over the set-up model.
target_sources(halodraft_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/controller_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/warning_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_view.cpp)
