// The frame order and the component lifecycle the game's rules are written against.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/dispatcher.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "tests/platform/engine/probe.h"

using namespace tv;
using tvtest::AddScript;
using tvtest::Log;
using tvtest::ProbeComponent;
using tvtest::ProbeModule;
using tvtest::Script;

namespace {

// Logs a routine's steps: one wait for the end of the frame, then the next frame, then the end of
// that frame.
struct RoutineProbe : Behaviour<RoutineProbe, ProbeComponent> {
  void Start() override {
    ProbeComponent::Start();
    StartRoutine(Run());
  }
  Routine Run() {
    Put("routine.begin");
    co_await EndOfFrame();
    Put("routine.endOfFrame");
    co_await NextFrame();
    Put("routine.nextFrame");
    co_await EndOfFrame();
    Put("routine.endOfFrame");
  }
  void Update() override {
    ProbeComponent::Update();
    if (updates == 2) Destroy(gameObject());
  }
};

}  // namespace

TEST(FrameOrder, EveryPhaseInItsPlace) {
  Log log;  // outlives the engine, whose shutdown still logs
  Engine e;
  e.AddModule<ProbeModule>(&log);
  e.renderCallback = [&] { log.push_back("render"); };
  e.RegisterScene(0, [&] {
    auto* p = GameObject::Create("p")->AddComponent<RoutineProbe>();
    p->log = &log;
    p->label = "c";
  });
  e.LoadSceneAsync(0);
  MainThreadDispatcher::Post([&] { log.push_back("dispatch"); });

  e.StepFrames(3);

  const Log expected = {
      // frame 1: the pending load builds the scene, then posted work, input, Start ...
      "c.Awake", "c.OnEnable", "dispatch", "module.OnInput", "c.Start", "c.routine.begin", "c.Update",
      "module.OnTweens", "module.OnPhysics", "c.LateUpdate", "render", "c.routine.endOfFrame",
      // frame 2: routines resume after Update; the destroy asked for in Update lands last
      "module.OnInput", "c.Update", "c.routine.nextFrame", "module.OnTweens", "module.OnPhysics",
      "c.LateUpdate", "render", "c.routine.endOfFrame", "c.OnDisable", "c.OnDestroy",
      // frame 3: nothing of the object is left
      "module.OnInput", "module.OnTweens", "module.OnPhysics", "render"};
  EXPECT_EQ(log, expected);
}

TEST(Lifecycle, AwakeSeesFieldsSetByTheBuilder) {
  Engine e;
  struct Speed : Behaviour<Speed> {
    float speed = 1;
    float seenInAwake = -1;
    void Awake() override { seenInAwake = speed; }
  };
  Speed* built = nullptr;
  e.Build([&] {
    built = GameObject::Create("a")->AddComponent<Speed>();
    built->speed = 12;
    EXPECT_EQ(built->seenInAwake, -1) << "Awake must wait for the builder to return";
  });
  EXPECT_EQ(built->seenInAwake, 12);

  // Outside a build, AddComponent wakes the component at once.
  auto* direct = GameObject::Create("b")->AddComponent<Speed>();
  direct->speed = 12;
  EXPECT_EQ(direct->seenInAwake, 1);
}

TEST(Lifecycle, ObjectsCreatedDuringAFrameStartAndUpdateFromTheNextFrame) {
  Engine e;
  Script* fromStart = nullptr;
  Script* fromUpdate = nullptr;
  Script* spawner = AddScript("spawner");
  spawner->start = [&](Script&) { fromStart = AddScript("fromStart"); };
  spawner->update = [&](Script& s) {
    if (s.updates == 1) fromUpdate = AddScript("fromUpdate");
  };
  int startedInFrame = 0;
  e.Step();
  ASSERT_TRUE(fromStart && fromUpdate);
  fromStart->start = [&](Script&) { startedInFrame = int(Time::frameCount()); };
  EXPECT_EQ(fromStart->updates, 0);
  EXPECT_EQ(fromUpdate->updates, 0);
  e.Step();
  EXPECT_EQ(startedInFrame, 2);
  EXPECT_EQ(fromStart->updates, 1);
  EXPECT_EQ(fromUpdate->updates, 1);
}

TEST(Lifecycle, SetActiveFromAwakeOrOnEnableHoldsTheRestBack) {
  Log log;  // outlives the engine, whose shutdown still logs
  Engine e;
  GameObject* go = GameObject::Create("a");
  go->SetActive(false);
  auto* first = go->AddComponent<ProbeComponent>();
  first->log = &log;
  first->label = "first";
  auto* hider = go->AddComponent<Script>();
  hider->awake = [](Script& s) { s.gameObject()->SetActive(false); };
  auto* last = go->AddComponent<ProbeComponent>();
  last->log = &log;
  last->label = "last";

  go->SetActive(true);
  // The hider switched the object off in its Awake: "last" joins an inactive object and waits.
  EXPECT_EQ(log, (Log{"first.Awake", "first.OnEnable", "first.OnDisable"}));
  EXPECT_FALSE(go->activeSelf());
  e.Step();
  EXPECT_EQ(first->updates, 0);

  log.clear();
  hider->awake = nullptr;
  go->SetActive(true);
  EXPECT_EQ(log, (Log{"first.OnEnable", "last.Awake", "last.OnEnable"}));
  e.Step();
  EXPECT_EQ(first->updates, 1);
  EXPECT_EQ(last->updates, 1);

  // Switching off from OnEnable: no Start, no Update until it is back on.
  auto* shy = AddScript("shy");
  EXPECT_TRUE(shy->gameObject()->activeSelf());
  Script* late = GameObject::Create("late")->AddComponent<Script>();
  late->gameObject()->SetActive(false);
  late->onEnable = [](Script& s) { s.gameObject()->SetActive(false); };
  late->gameObject()->SetActive(true);
  EXPECT_FALSE(late->gameObject()->activeSelf());
  e.StepFrames(2);
  EXPECT_EQ(late->updates, 0);
  EXPECT_EQ(shy->updates, 2);
}

TEST(Lifecycle, DisabledComponentWaitsForStartAndFocusReachesTheAwake) {
  Engine e;
  int starts = 0;
  Script* s = AddScript("a");
  s->start = [&](Script&) { ++starts; };
  s->SetEnabled(false);
  e.StepFrames(2);
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(s->updates, 0);
  s->SetEnabled(true);
  e.Step();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(s->updates, 1);

  struct Focus : Behaviour<Focus> {
    std::vector<bool> seen;
    void OnApplicationFocus(bool f) override { seen.push_back(f); }
  };
  auto* f = GameObject::Create("f")->AddComponent<Focus>();
  e.SetApplicationFocus(false);
  EXPECT_TRUE(f->seen.empty()) << "focus changes are delivered at the next input phase";
  e.Step();
  e.SetApplicationFocus(true);
  e.Step();
  EXPECT_EQ(f->seen, (std::vector<bool>{false, true}));
}

namespace {
struct LateOnly : Behaviour<LateOnly> {
  int lates = 0;
  void LateUpdate() override { ++lates; }
};
// Overrides nothing itself: its hooks come from the probe it derives from.
struct InheritsHooks : Behaviour<InheritsHooks, ProbeComponent> {};
}  // namespace

// The frame skips the hooks a class never overrides; one overridden further up still runs.
TEST(FrameOrder, HooksOverriddenAnywhereBelowComponentRun) {
  Log log;
  Engine e;
  LateOnly* late = nullptr;
  e.RegisterScene(0, [&] {
    late = GameObject::Create("late")->AddComponent<LateOnly>();
    auto* p = GameObject::Create("p")->AddComponent<InheritsHooks>();
    p->log = &log;
    p->label = "p";
  });
  e.LoadSceneAsync(0);
  e.StepFrames(2);
  EXPECT_EQ(late->FrameHooks(), Component::kLateUpdates);
  EXPECT_EQ(late->lates, 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "p.Update"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "p.LateUpdate"), 2);
}

namespace {
// Switches an object on and off from its Update, on the frames it is told to.
struct Switcher : Behaviour<Switcher> {
  GameObject* target = nullptr;
  int frame = 0;
  void Update() override {
    ++frame;
    if (frame == 2) target->SetActive(false);
    if (frame == 4) target->SetActive(true);
  }
};
struct Counter : Behaviour<Counter> {
  int updates = 0, lates = 0;
  void Update() override { ++updates; }
  void LateUpdate() override { ++lates; }
};
}  // namespace

// A parent switched off or on by an earlier component's Update counts for the rest of that very
// pass: its child's Update and LateUpdate stop and resume in that frame.
TEST(FrameOrder, AnActiveChangeDuringUpdateCountsForTheRestOfThePass) {
  Engine e;
  Switcher* s = nullptr;
  Counter* child = nullptr;
  e.RegisterScene(0, [&] {
    s = GameObject::Create("switcher")->AddComponent<Switcher>();
    GameObject* parent = GameObject::Create("parent");
    s->target = parent;
    child = GameObject::Create("child", parent->transform())->AddComponent<Counter>();
  });
  e.LoadSceneAsync(0);
  const std::vector<std::pair<int, int>> want = {{1, 1}, {1, 1}, {1, 1}, {2, 2}, {3, 3}};
  for (const auto& [updates, lates] : want) {
    e.Step();
    EXPECT_EQ(child->updates, updates) << "frame " << s->frame;
    EXPECT_EQ(child->lates, lates) << "frame " << s->frame;
  }
}
