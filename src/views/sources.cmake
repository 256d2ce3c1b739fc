target_sources(halodraft_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ring_picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ring_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_fan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vane360.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/aqua_mem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_view.cpp
)
