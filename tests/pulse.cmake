# Capturing the desktop's sound, against a private PulseAudio server
# (private_pulse.h) that each test starts; libsndfile writes the WAVs played.
hd_test(tst_pulse_capture SOURCES tst_pulse_capture.cpp private_pulse.h sound_fixture.h LIBS halodraft_audio PkgConfig::TEST_SNDFILE)
# A capture that hangs fails here rather than holding the run.
set_tests_properties(tst_pulse_capture PROPERTIES TIMEOUT 120)
