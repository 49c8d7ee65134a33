#pragma once
// A running engine with fixed 1/60 s frames and helpers to make objects and compare vectors.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/tween/tween.h"

namespace tv::test {

inline constexpr float kFrame = 1.0f / 60.0f;

class TweenTest : public ::testing::Test {
 protected:
  Transform* Make(const std::string& name = "obj", Vec3 pos = Vec3(0)) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetLocalPosition(pos);
    return go->transform();
  }
  // Steps whole frames covering `seconds` (rounded to the nearest frame).
  void Seconds(float seconds) { engine.StepFrames(int(seconds * 60.0f + 0.5f)); }
  void Frames(int n) { engine.StepFrames(n); }

  Engine engine;
};

MATCHER_P2(Near3, expected, tol, "") {
  return glm::length(Vec3(arg) - Vec3(expected)) <= tol;
}

// Angle in degrees between two orientations.
inline float AngleBetween(Quat a, Quat b) {
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}

}  // namespace tv::test
