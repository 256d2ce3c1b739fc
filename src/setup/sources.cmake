target_sources(halodraft_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_model.cpp)
target_sources(halodraft_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/row_labels.cpp)
# The box scan and port assignment over the box tables: no widget, so the
# headless player shares it with the set-up view.
add_library(halodraft_setup STATIC ${CMAKE_CURRENT_LIST_DIR}/controller_logic.cpp)
target_link_libraries(halodraft_setup PUBLIC halodraft_output)
target_link_libraries(halodraft_gui PUBLIC halodraft_setup)
include(${CMAKE_CURRENT_LIST_DIR}/setup_ui.cmake)
