# Device output tests. They link the virtual controller boxes instead of
# hidapi, so every hid_* call lands in the simulator and no hardware is needed.
hd_test(tst_output_reports SOURCES tst_output_reports.cpp tst_output_fixture.h LIBS halodraft_output halodraft_virtual)
hd_test(tst_output_writer SOURCES tst_output_writer.cpp tst_output_fixture.h LIBS halodraft_output halodraft_virtual)
hd_test(tst_output_frame SOURCES tst_output_frame.cpp tst_output_fixture.h LIBS halodraft_output halodraft_virtual)
hd_test(tst_virtual_box SOURCES tst_virtual_box.cpp LIBS halodraft_virtual Qt5::Core)
hd_test(tst_output_threads SOURCES tst_output_threads.cpp tst_output_fixture.h LIBS halodraft_output halodraft_virtual)
