# The player's live mode (halodraft --live, [Player] live=), run as the real
# binary with virtual boxes, following a private PulseAudio server's sound
# (private_pulse.h) or a sound file; libsndfile writes the click trains.
hd_test(tst_player_live SOURCES tst_player_live.cpp player_fixture.h private_pulse.h sound_fixture.h
        LIBS halodraft_core Qt5::Network PkgConfig::TEST_SNDFILE)
target_compile_definitions(tst_player_live PRIVATE HALODRAFT_BINARY="$<TARGET_FILE:halodraft>")
add_dependencies(tst_player_live halodraft)
# Sound played in real time and a retry 5 s later: a player that hangs fails
# here rather than holding the run.
set_tests_properties(tst_player_live PROPERTIES TIMEOUT 180)
