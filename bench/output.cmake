# One frame of the device output at full load. Linked with the virtual boxes,
# like the output tests, so it runs without hardware.
hd_bench(bench_frame bench_frame.cpp)
target_link_libraries(bench_frame PRIVATE halodraft_output halodraft_virtual Qt5::Core)
