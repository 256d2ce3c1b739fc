# Device output: frame computation, device writers, report building, and the
# hardware boundary. Every USB transfer goes through hid_backend(), which is
# either the real hidapi (hidraw) or the virtual controller boxes compiled in
# beside it; the choice is made at run time, so the editor, the tests and the
# benchmarks all link the same library. Keeping this out of halodraft_core
# keeps core-only tests free of any HID dependency.
add_library(halodraft_output STATIC
  ${CMAKE_CURRENT_LIST_DIR}/wake_bell.h
  ${CMAKE_CURRENT_LIST_DIR}/hid_port.h
  ${CMAKE_CURRENT_LIST_DIR}/hid_handle.h
  ${CMAKE_CURRENT_LIST_DIR}/hid_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_relay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sendcmdthread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmd_compute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/virtual_box/virtual_box.h
  ${CMAKE_CURRENT_LIST_DIR}/../platform/virtual_box/virtual_box.cpp
)
target_link_libraries(halodraft_output PUBLIC halodraft_core Qt5::Core Threads::Threads PRIVATE PkgConfig::HIDAPI)

target_link_libraries(halodraft_gui PUBLIC halodraft_output)
