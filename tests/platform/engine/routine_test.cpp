// Timed routines: waits under time scale, stopping, ending with the owner, nesting, errors.

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "tests/platform/engine/probe.h"

using namespace tv;
using tvtest::AddScript;
using tvtest::Script;

namespace {

enum class Wait { Scaled, Realtime, Frame, Until };

struct WaitCase {
  const char* name;
  Wait wait;
  float seconds;
  float timeScale;
  int resumesAtFrame;  // 0: not within 180 frames
};

Routine WaitOnce(Wait w, float seconds, int* frame) {
  switch (w) {
    case Wait::Scaled: co_await WaitSeconds(seconds); break;
    case Wait::Realtime: co_await WaitSecondsRealtime(seconds); break;
    case Wait::Frame: co_await NextFrame(); break;
    case Wait::Until: co_await WaitUntil([] { return Time::frameCount() >= 5; }); break;
  }
  *frame = int(Time::frameCount());
}

// Sets a flag when the routine's frame is destroyed, so a test sees the routine really ended.
struct Sentinel {
  bool* gone;
  ~Sentinel() { *gone = true; }
};

Routine Forever(int* ticks, bool* gone) {
  Sentinel s{gone};
  for (;;) {
    co_await NextFrame();
    ++*ticks;
  }
}

class RoutineWaits : public ::testing::TestWithParam<WaitCase> {};

}  // namespace

TEST_P(RoutineWaits, ResumeOnTheRightFrame) {
  const WaitCase& c = GetParam();
  Engine e;
  Time::SetTimeScale(c.timeScale);
  int frame = 0;
  AddScript("a")->StartRoutine(WaitOnce(c.wait, c.seconds, &frame));
  e.StepFrames(180);
  EXPECT_EQ(frame, c.resumesAtFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Routine, RoutineWaits,
    ::testing::Values(WaitCase{"ScaledAtScale1", Wait::Scaled, 1.0f, 1.0f, 60},
                      WaitCase{"ScaledAtHalfScale", Wait::Scaled, 1.0f, 0.5f, 120},
                      WaitCase{"ScaledHoldsAtScale0", Wait::Scaled, 1.0f, 0.0f, 0},
                      WaitCase{"RealtimeAtScale0", Wait::Realtime, 1.0f, 0.0f, 60},
                      WaitCase{"RealtimeIgnoresScale", Wait::Realtime, 1.0f, 2.0f, 60},
                      WaitCase{"ZeroSecondsStillWaitsAFrame", Wait::Scaled, 0.0f, 1.0f, 1},
                      WaitCase{"NextFrame", Wait::Frame, 0, 0.0f, 1},
                      WaitCase{"Until", Wait::Until, 0, 1.0f, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Routine, StopByHandleFromOutsideOrFromItself) {
  Engine e;
  Script* s = AddScript("a");
  int ticks = 0;
  bool gone = false;
  RoutineHandle h = s->StartRoutine(Forever(&ticks, &gone));
  EXPECT_TRUE(e.routines().IsRunning(h));
  e.StepFrames(3);
  s->StopRoutine(h);
  EXPECT_FALSE(e.routines().IsRunning(h));
  e.StepFrames(3);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(gone);

  // A routine that stops itself by its own handle runs on only to its next wait.
  struct SelfStop : Behaviour<SelfStop> {
    RoutineHandle mine;
    int reached = 0;
    Routine Run() {
      co_await NextFrame();
      reached = 1;
      StopRoutine(mine);
      co_await NextFrame();
      reached = 2;
    }
  };
  auto* ss = GameObject::Create("b")->AddComponent<SelfStop>();
  ss->mine = ss->StartRoutine(ss->Run());
  e.StepFrames(4);
  EXPECT_EQ(ss->reached, 1);
  EXPECT_EQ(e.routines().Count(), 0u);
}

TEST(Routine, CopiedHandleDoesNotStopTheOriginalsRoutine) {
  Engine e;
  struct Holder : Behaviour<Holder> {
    RoutineHandle h;
    int ticks = 0;
    Routine Tick() {
      for (;;) {
        co_await NextFrame();
        ++ticks;
      }
    }
  };
  auto* orig = GameObject::Create("orig")->AddComponent<Holder>();
  orig->h = orig->StartRoutine(orig->Tick());
  auto* copy = Instantiate(orig->gameObject())->GetComponent<Holder>();
  copy->StopRoutine(copy->h);  // the copied field still names the original's routine
  e.StepFrames(2);
  EXPECT_EQ(orig->ticks, 2);
}

TEST(Routine, EndsWithItsOwnerButNotWithADisabledComponent) {
  struct Case {
    const char* what;
    std::function<void(Script*)> act;
    bool keepsRunning;
  };
  const Case cases[] = {
      {"destroy object", [](Script* s) { Destroy(s->gameObject()); }, false},
      {"destroy component", [](Script* s) { Destroy(s); }, false},
      {"destroy parent", [](Script* s) { Destroy(s->transform()->parent()->gameObject()); }, false},
      {"deactivate object", [](Script* s) { s->gameObject()->SetActive(false); }, false},
      {"deactivate parent", [](Script* s) { s->transform()->parent()->gameObject()->SetActive(false); }, false},
      {"disable component", [](Script* s) { s->SetEnabled(false); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The routine writes to these until the engine frees it, so they outlive the engine.
    int ticks = 0;
    bool gone = false;
    Engine e;
    GameObject* parent = GameObject::Create("parent");
    Script* s = AddScript("a", parent->transform());
    Ref<GameObject> obj(s->gameObject());
    Ref<GameObject> parentRef(parent);
    s->StartRoutine(Forever(&ticks, &gone));
    e.Step();
    c.act(s);
    e.StepFrames(3);
    if (c.keepsRunning) {
      EXPECT_EQ(ticks, 4);
      EXPECT_FALSE(gone);
    } else {
      EXPECT_LE(ticks, 2);
      EXPECT_TRUE(gone) << "the routine's frame is freed";
    }
    // A routine never restarts by itself when its object comes back.
    if (!c.keepsRunning && parentRef && obj && parent->activeSelf() && !obj->activeSelf()) {
      obj->SetActive(true);
      e.StepFrames(2);
      EXPECT_LE(ticks, 2);
    }
  }
  // Starting on an inactive object does nothing.
  int ticks = 0;
  bool gone = false;
  Engine e;
  Script* s = AddScript("off");
  s->gameObject()->SetActive(false);
  EXPECT_FALSE(s->StartRoutine(Forever(&ticks, &gone)));
  s->gameObject()->SetActive(true);
  e.StepFrames(2);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(e.routines().Count(), 0u);
}

TEST(Routine, NestedRoutinesRunInSequenceAndPassErrorsUp) {
  Engine e;
  std::vector<std::string> log;
  auto child = [&](int frames) -> Routine {
    log.push_back("child.begin@" + std::to_string(Time::frameCount()));
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    log.push_back("child.end@" + std::to_string(Time::frameCount()));
  };
  auto failing = []() -> Routine {
    co_await NextFrame();
    throw std::runtime_error("no target");
  };
  auto parent = [&]() -> Routine {
    co_await child(2);
    log.push_back("parent.after@" + std::to_string(Time::frameCount()));
    co_await child(0);
    try {
      co_await failing();
    } catch (const std::runtime_error& err) {
      log.push_back(std::string("caught ") + err.what());
    }
    co_await NextFrame();
    log.push_back("parent.end@" + std::to_string(Time::frameCount()));
  };
  AddScript("a")->StartRoutine(parent());
  e.StepFrames(6);
  EXPECT_EQ(log, (std::vector<std::string>{"child.begin@0", "child.end@2", "parent.after@2", "child.begin@2",
                                           "child.end@2", "caught no target", "parent.end@4"}));
  EXPECT_EQ(e.routines().Count(), 0u);
}

TEST(Routine, EndOfFrameResumesAfterRenderOfTheSameFrameWhenAwaitedBeforeIt) {
  Engine e;
  std::vector<std::string> log;
  e.renderCallback = [&] { log.push_back("render@" + std::to_string(Time::frameCount())); };
  auto eof = [&](const char* who, int times) -> Routine {
    for (int i = 0; i < times; ++i) {
      co_await EndOfFrame();
      log.push_back(std::string(who) + "@" + std::to_string(Time::frameCount()));
    }
  };
  Script* s = AddScript("a");
  s->update = [&](Script& self) {
    if (self.updates == 1) self.StartRoutine(eof("fromUpdate", 2));
  };
  s->StartRoutine(eof("fromSetup", 1));  // outside any frame: the next frame's end
  e.StepFrames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"render@1", "fromSetup@1", "fromUpdate@1", "render@2", "fromUpdate@2",
                                           "render@3"}));
}

TEST(Routine, ExceptionEndsOnlyItsRoutineAndSurfacesAfterTheFrame) {
  // The routine left running writes to these until the engine frees it.
  int ticks = 0;
  bool gone = false;
  Engine e;
  Script* s = AddScript("a");
  int lateUpdates = 0;
  s->lateUpdate = [&](Script&) { ++lateUpdates; };
  auto boom = [](int afterFrames) -> Routine {
    for (int i = 0; i < afterFrames; ++i) co_await NextFrame();
    throw std::runtime_error("boom");
  };
  EXPECT_THROW(s->StartRoutine(boom(0)), std::runtime_error) << "thrown while starting: the caller sees it";

  s->StartRoutine(boom(1));
  s->StartRoutine(Forever(&ticks, &gone));
  EXPECT_THROW(e.Step(), std::runtime_error);
  EXPECT_EQ(ticks, 1) << "the other routines of the phase still ran";
  EXPECT_EQ(lateUpdates, 1) << "the frame was completed before the error was passed on";
  EXPECT_FALSE(e.inFrame());
  EXPECT_NO_THROW(e.StepFrames(2));
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(e.routines().Count(), 1u);
}
