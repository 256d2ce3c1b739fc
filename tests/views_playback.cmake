# Playback colors on the device pictures, from the preview relay to the
# pixels, and the main window's routing of rows to pictures.
hd_test(tst_views_playback SOURCES tst_views_playback.cpp LIBS halodraft_gui)
target_compile_definitions(tst_views_playback PRIVATE HALODRAFT_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(tst_views_playback images)
