# Background play: the player as a systemd user service, spoken to over
# D-Bus. The tests start a private bus (dbus-daemon) and a stand-in for
# systemd's user manager on it.
add_executable(fake_systemd_manager fake_systemd_manager.cpp)
target_link_libraries(fake_systemd_manager PRIVATE Qt5::Core Qt5::DBus)
set_target_properties(fake_systemd_manager PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

hd_test(tst_background_player SOURCES tst_background_player.cpp bus_fixture.h LIBS halodraft_companion Qt5::DBus)
target_compile_definitions(tst_background_player PRIVATE FAKE_SYSTEMD_MANAGER="$<TARGET_FILE:fake_systemd_manager>"
                                                         HALODRAFT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(tst_background_player fake_systemd_manager)

# Its dialog in one process, against the same stand-in.
hd_test(tst_background_dialog SOURCES tst_background_dialog.cpp bus_fixture.h LIBS halodraft_gui Qt5::DBus)
target_compile_definitions(tst_background_dialog PRIVATE FAKE_SYSTEMD_MANAGER="$<TARGET_FILE:fake_systemd_manager>")
add_dependencies(tst_background_dialog fake_systemd_manager)

# The real editor under a private X server (it starts its own Xvfb), on a
# private bus with the stand-in manager, driven with xdotool.
add_executable(tst_e2e_background tst_e2e_background.cpp bus_fixture.h x_session.h)
# The editor's headers only give the places of the controls it clicks.
target_link_libraries(tst_e2e_background PRIVATE halodraft_gui Qt5::DBus Qt5::Test)
set_target_properties(tst_e2e_background PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_definitions(tst_e2e_background PRIVATE HALODRAFT_BINARY="$<TARGET_FILE:halodraft>"
                                                      FAKE_SYSTEMD_MANAGER="$<TARGET_FILE:fake_systemd_manager>")
add_dependencies(tst_e2e_background halodraft fake_systemd_manager)
add_test(NAME tst_e2e_background COMMAND tst_e2e_background)
