# Device output tests. They switch the output to the virtual controller
# boxes (use_virtual_boxes), so every transfer lands in the simulator and no
# hardware is needed.
hd_test(tst_output_reports SOURCES tst_output_reports.cpp tst_output_fixture.h LIBS halodraft_output)
hd_test(tst_output_writer SOURCES tst_output_writer.cpp tst_output_fixture.h LIBS halodraft_output)
hd_test(tst_output_frame SOURCES tst_output_frame.cpp tst_output_fixture.h LIBS halodraft_output)
hd_test(tst_virtual_box SOURCES tst_virtual_box.cpp LIBS halodraft_output)
hd_test(tst_output_threads SOURCES tst_output_threads.cpp tst_output_fixture.h LIBS halodraft_output)
# Replaces operator new to count allocations, so it has a binary of its own.
hd_test(tst_output_allocations SOURCES tst_output_allocations.cpp tst_output_fixture.h LIBS halodraft_output)
hd_test(tst_output_hid_port SOURCES tst_output_hid_port.cpp LIBS halodraft_output)
# The keyboard: its reports through writer 16, the virtual keyboard at the
# libusb boundary, and the keyboard row among running box writers.
hd_test(tst_keyboard_usb SOURCES tst_keyboard_usb.cpp tst_output_fixture.h LIBS halodraft_output)
hd_test(tst_keyboard_virtual SOURCES tst_keyboard_virtual.cpp LIBS halodraft_output)
hd_test(tst_keyboard_threads SOURCES tst_keyboard_threads.cpp tst_output_fixture.h LIBS halodraft_output)
