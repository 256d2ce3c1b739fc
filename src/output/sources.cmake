# Device output: frame computation, device writers, report building.
#
# The code that calls hid_* lives in its own static library, halodraft_output,
# which does not name a hidapi provider: each final consumer chooses one.
#   - The editor (and everything linking halodraft_gui) gets the real
#     hidapi-hidraw, so the shipped binary talks to real boxes.
#   - The output tests and benchmarks link halodraft_virtual instead and never
#     see hidapi, so the only hid_* definitions in those programs are the
#     virtual boxes' and no link order can pick the wrong one.
# Keeping the calls out of halodraft_core keeps core-only tests free of any
# HID dependency.
add_library(halodraft_output STATIC
  ${CMAKE_CURRENT_LIST_DIR}/wake_bell.h
  ${CMAKE_CURRENT_LIST_DIR}/reports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_relay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sendcmdthread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmd_compute.cpp
)
target_link_libraries(halodraft_output PUBLIC halodraft_core Qt5::Core Threads::Threads)

target_link_libraries(halodraft_gui PUBLIC halodraft_output PkgConfig::HIDAPI)

include(${CMAKE_CURRENT_LIST_DIR}/../platform/virtual_box/virtual_box.cmake)
