target_sources(halodraft_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ring_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_geometry.cpp
)
target_sources(halodraft_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ring_picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ringview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editfan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vane360.cpp
  ${CMAKE_CURRENT_LIST_DIR}/square36.cpp
  ${CMAKE_CURRENT_LIST_DIR}/aquamem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_view.cpp
)
