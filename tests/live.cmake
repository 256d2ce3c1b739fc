# Live mode: sound files played in real time through the analysis and a live
# effect to the virtual boxes.
pkg_check_modules(TST_LIVE_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
hd_test(tst_live_runner SOURCES tst_live_runner.cpp sound_fixture.h tst_output_fixture.h
        LIBS halodraft_live PkgConfig::TST_LIVE_SNDFILE)
# The editor's Live toggle and the effect panel's "Go live", in the window.
hd_test(tst_live_mode SOURCES tst_live_mode.cpp sound_fixture.h window_world.h
        LIBS halodraft_gui PkgConfig::TST_LIVE_SNDFILE)
