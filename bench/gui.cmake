# The GUI side of playback, offscreen: the preview relay draining into real
# device views, and the GUI thread's CPU during real playback of the main
# window with 16 virtual boxes.
hd_bench(bench_preview bench_preview.cpp)
target_link_libraries(bench_preview PRIVATE halodraft_gui)
add_dependencies(bench_preview images)
hd_bench(bench_playback_gui bench_playback_gui.cpp full_window.h)
target_link_libraries(bench_playback_gui PRIVATE halodraft_gui)
add_dependencies(bench_playback_gui images)
