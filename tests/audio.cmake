# Sound as an input: the analysis of synthetic signals, files played in real
# time, the sample ring. The WAV files the tests play are written with
# libsndfile.
pkg_check_modules(TST_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
hd_test(tst_audio_analyser SOURCES tst_audio_analyser.cpp LIBS halodraft_audio PkgConfig::TST_SNDFILE Qt5::Core)
