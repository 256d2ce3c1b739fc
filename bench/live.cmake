# Live mode: from a click to the report at the box, and the CPU of following
# music, with and without the editor's window. aubio is used directly to
# show where in the sound its onset fires.
pkg_check_modules(BENCH_AUBIO IMPORTED_TARGET aubio)
if(BENCH_AUBIO_FOUND)
  hd_bench(bench_live bench_live.cpp live_sound.h full_window.h)
  target_link_libraries(bench_live PRIVATE halodraft_gui PkgConfig::BENCH_AUBIO)
  add_dependencies(bench_live images)
endif()

# The same sound as a file, for the player (bench/measure_player_live.sh).
hd_bench(make_live_sound make_live_sound.cpp live_sound.h)
