#pragma once
// The page's sound output: a Web Audio graph that pulls stereo frames from the game's mixer.
//
// Browsers start audio only after the player has touched the page (their autoplay rule): the
// output is opened suspended and resumes on the first touch, click or key press, so the first
// sounds a player hears come after that touch. While the tab is hidden the output is suspended.

#include <cstdint>

namespace web {

// Fills `frames` interleaved stereo frames (L R) into `out`.
using AudioPull = void (*)(void* user, float* out, int frames);

// Opens the output at `sampleRate`; returns 0 when the browser has no Web Audio. One output at a
// time: a second open replaces the first one's source of frames.
uint32_t OpenAudioOutput(int sampleRate, AudioPull pull, void* user);
void CloseAudioOutput(uint32_t id);
// Suspends (hidden tab) or resumes (visible again, once unlocked by a touch) the output.
void SetAudioSuspended(bool suspended);
// Whether the output is running (unlocked by a touch and not suspended).
bool AudioRunning();

}  // namespace web
