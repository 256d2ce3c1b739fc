// One look at the sound, made 25 times a second by the analyser and read by
// the live effects: how loud, how loud in each band, and the beats.
// Plain data, no library types, so the effects depend on nothing else.
#pragma once

namespace hd::audio {

// Bands on a log scale from kLowestHz to kHighestHz, lowest first.
constexpr int kBands = 16;
constexpr float kLowestHz = 40.0f;
constexpr float kHighestHz = 16000.0f;

struct AudioFrame {
    // Loudness of the last frame's samples, 0 (silence) .. 1 (full scale),
    // on a scale that follows the ear (about 60 dB shown).
    float level = 0.0f;
    // Each band's loudness on the same 0 .. 1 scale.
    float bands[kBands] = {};
    // A beat (an onset) fell within the last frame.
    bool beat = false;
    // Beats found since the analysis started; 0 before the first.
    int beats = 0;
    // Frames since the last beat; large (1000) before the first.
    int frames_since_beat = 1000;
    // The tempo found, beats a minute; 0 while unknown.
    float bpm = 0.0f;
};

}  // namespace hd::audio
