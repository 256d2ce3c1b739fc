# The headless player (halodraft --play), run as the real binary with
# virtual boxes and a capture file, without a display.
hd_test(tst_player SOURCES tst_player.cpp player_fixture.h LIBS halodraft_core Qt5::Network)
target_compile_definitions(tst_player PRIVATE HALODRAFT_BINARY="$<TARGET_FILE:halodraft>"
                                             CMAKE_COMMAND="${CMAKE_COMMAND}" CMAKE_BINARY_DIR="${CMAKE_BINARY_DIR}")
# It also installs the build, service unit included, into a temporary prefix.
add_dependencies(tst_player halodraft images)
# The player's reports against the editor's own playback of the same project.
hd_test(tst_player_same SOURCES tst_player_same.cpp player_fixture.h LIBS halodraft_gui)
target_compile_definitions(tst_player_same PRIVATE HALODRAFT_BINARY="$<TARGET_FILE:halodraft>")
add_dependencies(tst_player_same halodraft images)
# Its parts in one process: the release listener, closing a box, settings.
hd_test(tst_player_parts SOURCES tst_player_parts.cpp LIBS halodraft_player)
