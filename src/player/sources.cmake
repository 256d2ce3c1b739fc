# The headless player (halodraft --play): the project reader, the transport
# and the frame computation of the editor, with no widget, under a
# QCoreApplication, so it runs without a display.
# It shares the set-up's box scan (halodraft_setup).
add_library(halodraft_player STATIC
  ${CMAKE_CURRENT_LIST_DIR}/player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/release_listener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stop_signals.cpp
)
target_link_libraries(halodraft_player PUBLIC halodraft_setup halodraft_live halodraft_output halodraft_core Qt5::Core Qt5::Network)
target_link_libraries(halodraft PRIVATE halodraft_player halodraft_gui)
# What the player and the editor both read: its setting and its state file.
target_sources(halodraft_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/player_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_state.cpp
)
