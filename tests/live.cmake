# Live mode: sound files played in real time through the analysis and a live
# effect to the virtual boxes.
hd_test(tst_live_runner SOURCES tst_live_runner.cpp sound_fixture.h tst_output_fixture.h
        LIBS halodraft_live PkgConfig::TEST_SNDFILE)
# The editor's Live toggle and the effect panel's "Go live", in the window.
hd_test(tst_live_mode SOURCES tst_live_mode.cpp sound_fixture.h window_world.h
        LIBS halodraft_gui PkgConfig::TEST_SNDFILE)
