# The devices: every product the editor knows (type codes, names, LED
# counts, pictures), where their LEDs sit in their pictures, and the
# keyboard's ids and key codes. Widget-free facts that the set-up, the
# output, the views, storage, the player and the effects all read.
target_sources(halodraft_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_codes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ring_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_geometry.cpp
)
