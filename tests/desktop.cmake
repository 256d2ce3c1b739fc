# The editor as a desktop program: menus, keys, tooltips, dialogs, and the
# command line that opens a project.
hd_test(tst_window_menus SOURCES tst_window_menus.cpp LIBS halodraft_gui)
# The real binary with a project named on its command line (offscreen).
hd_test(tst_command_line_open SOURCES tst_command_line_open.cpp player_fixture.h LIBS halodraft_core Qt5::Network)
target_compile_definitions(tst_command_line_open PRIVATE HALODRAFT_BINARY="$<TARGET_FILE:halodraft>")
add_dependencies(tst_command_line_open halodraft images)
