# Live mode: an effect that follows the sound, analysed as it arrives and
# sent through the writers instead of the timeline. Shared by the editor's
# Live toggle and the player's --live.
add_library(halodraft_live STATIC
  ${CMAKE_CURRENT_LIST_DIR}/live_runner.h
  ${CMAKE_CURRENT_LIST_DIR}/live_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_source.h
  ${CMAKE_CURRENT_LIST_DIR}/sound_source.cpp
)
target_link_libraries(halodraft_live PUBLIC halodraft_audio halodraft_output halodraft_core)
target_link_libraries(halodraft_gui PUBLIC halodraft_live)
