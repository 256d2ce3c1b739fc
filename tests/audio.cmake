# Sound as an input: the analysis of synthetic signals, files played in real
# time, the sample ring. The WAV files the tests play are written with
# libsndfile.
hd_test(tst_audio_analyser SOURCES tst_audio_analyser.cpp LIBS halodraft_audio PkgConfig::TEST_SNDFILE Qt5::Core)
