#pragma once
// Frame time as game code reads it. Scaled time stops at time scale 0; real time never does.
// Headless runs advance real time by the same fixed step, so runs are reproducible.

#include <cstdint>

namespace tv {

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static double time();                 // scaled seconds since start
  static double unscaledTime();         // unscaled seconds since start
  static double realtimeSinceStartup();
  static float timeScale();
  static void SetTimeScale(float scale);
  static uint64_t frameCount();
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
};

}  // namespace tv
