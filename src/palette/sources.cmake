target_sources(halodraft_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/palette_logic.cpp
)
target_sources(halodraft_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/color_pick_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_swatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/palette_number_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/palette_widget.cpp
)
