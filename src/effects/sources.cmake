# The effect library: effects as pure functions of their declared
# parameters, a device's LED layout, the frame and a seed, and turning a
# rendered effect into few timeline blocks. Widget-free; the effect panel,
# the command line and the tests read it.
target_sources(halodraft_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/effect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spatial_effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/led_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rig_canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_blocks.cpp
)
