# Device output: frame computation, device writers, report building, and the
# hardware boundaries. Every box transfer goes through hid_backend(), which is
# either the real hidapi (hidraw) or the virtual controller boxes compiled in
# beside it; every keyboard transfer goes through usb_backend(), libusb-1.0 or
# the virtual keyboard. The choice is made at run time, so the editor, the
# tests and the benchmarks all link the same library. Keeping this out of
# halodraft_core keeps core-only tests free of any USB dependency.
add_library(halodraft_output STATIC
  ${CMAKE_CURRENT_LIST_DIR}/wake_bell.h
  ${CMAKE_CURRENT_LIST_DIR}/wake_bell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_loop.h
  ${CMAKE_CURRENT_LIST_DIR}/hid_port.h
  ${CMAKE_CURRENT_LIST_DIR}/hid_handle.h
  ${CMAKE_CURRENT_LIST_DIR}/hid_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usb_port.h
  ${CMAKE_CURRENT_LIST_DIR}/usb_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_usb.h
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_usb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_relay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_colors.h
  ${CMAKE_CURRENT_LIST_DIR}/live_colors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/box_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_computer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/virtual_box/virtual_box.h
  ${CMAKE_CURRENT_LIST_DIR}/../platform/virtual_box/virtual_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/virtual_box/virtual_keyboard.h
  ${CMAKE_CURRENT_LIST_DIR}/../platform/virtual_box/virtual_keyboard.cpp
)
target_link_libraries(halodraft_output PUBLIC halodraft_core Qt5::Core Threads::Threads PRIVATE PkgConfig::HIDAPI PkgConfig::LIBUSB)

target_link_libraries(halodraft_gui PUBLIC halodraft_output)
