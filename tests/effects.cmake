# The effect library without widgets: every effect on several layouts, the
# layouts against the pictures' geometry, and rendered effects as blocks.
hd_test(tst_effects_library SOURCES tst_effects_library.cpp LIBS halodraft_core)
hd_test(tst_led_layout SOURCES tst_led_layout.cpp LIBS halodraft_core)
hd_test(tst_effect_blocks SOURCES tst_effect_blocks.cpp LIBS halodraft_core)
hd_test(tst_effect_apply SOURCES tst_effect_apply.cpp timeline_fixture.h LIBS halodraft_core)

# The effect panel in the real editor under a private X server, driven with
# xdotool: pick, tune, apply, undo, save, open and play.
add_executable(tst_e2e_effects tst_e2e_effects.cpp editor_session.h x_session.h)
# Links the editor's code for the effect library, to know the blocks the
# panel must have written.
# It writes the sound files it plays with libsndfile.
target_link_libraries(tst_e2e_effects PRIVATE halodraft_core Qt5::Sql Qt5::Test PkgConfig::TEST_SNDFILE)
set_target_properties(tst_e2e_effects PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_definitions(tst_e2e_effects PRIVATE HALODRAFT_BINARY="$<TARGET_FILE:halodraft>")
add_dependencies(tst_e2e_effects halodraft)
add_test(NAME tst_e2e_effects COMMAND tst_e2e_effects)
hd_test(tst_effect_panel SOURCES tst_effect_panel.cpp timeline_fixture.h LIBS halodraft_gui)
hd_test(tst_spatial_effects SOURCES tst_spatial_effects.cpp LIBS halodraft_core)
hd_test(tst_rig_canvas SOURCES tst_rig_canvas.cpp LIBS halodraft_core)
hd_test(tst_live_effects SOURCES tst_live_effects.cpp LIBS halodraft_core)
