/*
 * Runs one object through a short life: 61 frames of updates beside a repeating timed routine,
 * then a Destroy that takes effect on the next step.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"

using namespace tv;

namespace {
struct Counter : Behaviour<Counter> {
  int updates = 0;
  Ref<GameObject> other;
  void Update() override { ++updates; }
  void RemapRefs(const CloneMap& m) override { m.Remap(other); }
};
Routine Tick(int* n) {
  for (;;) {
    co_await WaitSeconds(0.5f);
    ++*n;
  }
}
}  // namespace

TEST(Smoke, FrameAndRoutine) {
  Engine e;
  GameObject* go = GameObject::Create("a");
  auto* c = go->AddComponent<Counter>();
  int ticks = 0;
  c->StartRoutine(Tick(&ticks));
  // At 60 frames a second the half-second waits end at about frames 30 and 60.
  e.StepFrames(61);
  EXPECT_EQ(c->updates, 61);
  EXPECT_EQ(ticks, 2);
  Ref<GameObject> r(go);
  Destroy(go);
  EXPECT_TRUE(r);
  e.Step();
  EXPECT_FALSE(r);
}
