# Sound as an input: the desktop's output captured through PulseAudio's
# client library (which PipeWire desktops serve too), a WAV file played in
# real time, and the analysis (level, log-scale bands, beats) that the live
# effects read. FFTW does the transforms, aubio finds onsets and tempo,
# libsndfile reads the files. Widget-free; the editor, the player and the
# tests link it.
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(AUBIO REQUIRED IMPORTED_TARGET aubio)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse-simple libpulse)

add_library(halodraft_audio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/audio_frame.h
  ${CMAKE_CURRENT_LIST_DIR}/audio_source.h
  ${CMAKE_CURRENT_LIST_DIR}/sample_ring.h
  ${CMAKE_CURRENT_LIST_DIR}/sample_ring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_analyser.h
  ${CMAKE_CURRENT_LIST_DIR}/audio_analyser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_source.h
  ${CMAKE_CURRENT_LIST_DIR}/wav_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pulse_capture.h
  ${CMAKE_CURRENT_LIST_DIR}/pulse_capture.cpp
)
target_include_directories(halodraft_audio PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(halodraft_audio PUBLIC Threads::Threads
  PRIVATE PkgConfig::FFTW3F PkgConfig::AUBIO PkgConfig::SNDFILE PkgConfig::PULSE)
