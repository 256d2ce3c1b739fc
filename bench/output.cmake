# One frame of the device output at full load, against the virtual boxes
# (use_virtual_boxes), so it runs without hardware.
hd_bench(bench_frame bench_frame.cpp)
target_link_libraries(bench_frame PRIVATE halodraft_output Qt5::Core)
