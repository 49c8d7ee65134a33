// Timed routines: waits under time scale, stopping, ending with the owner, nesting, errors.

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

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

// Suspends once on the chosen wait, then writes the frame it resumed on. A routine that never
// resumes leaves the caller's 0 in place, which is how resumesAtFrame 0 is checked.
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

// Each tick follows a wait, so starting it counts nothing and each later frame it lives through
// adds one. The Sentinel is a local of the coroutine, so gone turns true only when the coroutine
// frame is freed.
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

// The routine starts at frame 0 and a default step is 1/60 s: a scaled second takes 60 frames at
// scale 1, and 120 at 0.5 because each frame then adds only 1/120 s. At scale 0 scaled time stands
// still, so frame keeps its 0.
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
  // Run goes up to its first wait inside StartRoutine, before mine is assigned. The NextFrame at
  // its top is what lets StopRoutine read a handle that is already set.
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
  // The handle is copied with the other fields, so both components hold the same one while only
  // orig owns the routine. StopRoutine on the copy has to tell the owners apart.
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
      // One tick came before the action. A second is allowed because Destroy takes effect during a
      // later step, so the routine may still run in that frame.
      EXPECT_LE(ticks, 2);
      EXPECT_TRUE(gone) << "the routine's frame is freed";
    }
    // A routine never restarts by itself when its object comes back.
    if (!c.keepsRunning && parentRef && obj && parent->activeSelf() && !obj->activeSelf()) {
      // Of the cases only "deactivate object" gets here: its parent is active and the object
      // exists but is off. A destroyed parent fails on parentRef before the raw parent pointer is
      // read.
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
  // The returned handle is false and nothing is queued for the later activation.
  EXPECT_FALSE(s->StartRoutine(Forever(&ticks, &gone)));
  s->gameObject()->SetActive(true);
  e.StepFrames(2);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(e.routines().Count(), 0u);
}

TEST(Routine, NestedRoutinesRunInSequenceAndPassErrorsUp) {
  Engine e;
  std::vector<std::string> log;
  // A coroutine lambda reads its captures through the closure object, so these named closures have
  // to live until the last step; a temporary one would dangle after the first wait.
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
    // The child starts at once, and its end resumes the parent in the same frame: begun at frame 0
    // with two waits, child.end and parent.after both fall in frame 2.
    co_await child(2);
    log.push_back("parent.after@" + std::to_string(Time::frameCount()));
    co_await child(0);
    try {
      // failing throws at frame 3 and the exception comes out of this co_await; one more wait puts
      // parent.end at frame 4.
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
    // Started during Update of frame 1, before its render, so the first wait ends in frame 1. The
    // second begins after that render and ends in frame 2.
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

  // Started before Forever, so it throws first and the tick counted below shows that the phase
  // went on.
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

TEST(Routine, ManyTimedWaitsResumeOnTheirFrameInTheOrderTheyStarted) {
  // Hundreds of routines waiting at once on scaled time (short and long waits, past and never),
  // frames and conditions, some stopped, some losing their owner, new ones started into the freed
  // places: each resumes on the first frame whose time reaches its wake-up time, and the routines
  // resumed in one frame resume in the order they were started.
  struct Resumed {
    int routine, frame;
  };
  std::vector<Resumed> log;
  // Indexed by frame number, with frame 0 filled in by hand. The clock's Update adds one entry a
  // frame, and the check in run relies on Update coming before timed routines resume.
  std::vector<double> timeAt(1, 0.0);  // the scaled time of each frame
  struct Waited {
    int frame;
    double wakeAt;
  };
  std::vector<Waited> waited;  // each routine's last wait on scaled time
  Engine e;
  Script* clock = AddScript("clock");
  clock->update = [&](Script&) { timeAt.push_back(Time::time()); };
  std::vector<Ref<Script>> owners;
  for (int i = 0; i < 40; ++i) owners.push_back(AddScript("owner" + std::to_string(i)));
  const float waits[] = {0.0f, -1.0f, 0.004f, 0.016f, 0.017f, 0.25f, 1.0f, 1.5f, 7.9f, 15.99f, 16.0f, 16.02f, 30.0f,
                         std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  auto run = [&](int id, int steps) -> Routine {
    for (int k = 0; k < steps; ++k) {
      // Kinds 0 to 14 index waits, 15 to 17 wait a frame, 18 and 19 wait for a condition. Routine
      // 1 gets kinds 7, 10 and 13: it waits 1.5 s, then 16 s, then forever.
      const int kind = (id * 7 + k * 3) % 20;
      if (kind < 15) {
        const float w = waits[kind];
        waited[size_t(id)] = {int(Time::frameCount()), Time::time() + double(w)};
        co_await WaitSeconds(w);
        // Looked up after the wait and not kept across it, because start grows waited and may move
        // its elements.
        const Waited& was = waited[size_t(id)];
        const int f = int(Time::frameCount());
        // Not before the wake-up time and not a frame late: either this is the very next frame or
        // the previous frame's time was still short. The next-frame branch covers zero and
        // negative waits, whose wake-up time has already come.
        EXPECT_TRUE(f > was.frame && timeAt[size_t(f)] >= was.wakeAt && (f == was.frame + 1 || timeAt[size_t(f - 1)] < was.wakeAt))
            << "routine " << id << " waited at frame " << was.frame << " until " << was.wakeAt << ", resumed at " << f;
      } else if (kind < 18) {
        co_await NextFrame();
      } else {
        co_await WaitUntil([] { return Time::frameCount() % 7 == 0; });
      }
      log.push_back({id, int(Time::frameCount())});
    }
  };
  std::vector<RoutineHandle> handles;
  auto start = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const int id = int(waited.size());
      // The entry has to exist before StartRoutine, since run can write to it before its first
      // wait. An id is used up even when its owner is gone, so id % 40 keeps naming the owner.
      waited.push_back({});
      if (Script* owner = owners[size_t(id) % owners.size()].get()) handles.push_back(owner->StartRoutine(run(id, 3)));
    }
  };
  start(600);
  e.StepFrames(30);
  // All owners are alive for the first 600, so a handle's index is its id and this stops ids 0, 9,
  // 18 and so on.
  for (size_t i = 0; i < handles.size(); i += 9) e.routines().Stop(handles[i]);
  for (size_t i = 0; i < owners.size(); i += 5) Destroy(owners[i].get()->gameObject());
  // Carries out the destroys, so the owner handles are null and start skips those owners. What is
  // logged up to here is left out of the checks on stopped routines.
  e.Step();
  start(300);  // into the places the stopped ones left
  const size_t loggedBeforeStops = log.size();
  // Frames shorter and longer than the scheduler's buckets; 108 s in all (the longest three waits
  // take 100 s).
  for (int i = 0; i < 12000; ++i) e.Step(i % 3 == 0 ? 0.002f : 0.0125f);

  // Ids are given out in start order, so within a frame they have to rise strictly; an equal id
  // would mean a routine resumed twice in it.
  for (size_t i = 1; i < log.size(); ++i) {
    if (log[i].frame == log[i - 1].frame && log[i].frame != 0) {
      EXPECT_LT(log[i - 1].routine, log[i].routine) << "frame " << log[i].frame;
    }
  }
  for (size_t i = loggedBeforeStops; i < log.size(); ++i) {
    const int id = log[i].routine;
    EXPECT_FALSE(id < 600 && id % 9 == 0) << "stopped routine " << id << " ran";
    EXPECT_FALSE((id % 40) % 5 == 0) << "routine " << id << " of a destroyed owner ran";
  }
  // Only those waiting for a time that never comes are left.
  size_t never = 0;
  // Works out the expected count from the formula in run: kinds 13 and 14 are the infinite and NaN
  // waits, and a routine that meets one never gets further.
  for (int id = 0; id < int(waited.size()); ++id) {
    if ((id < 600 && id % 9 == 0) || (id % 40) % 5 == 0) continue;
    for (int k = 0; k < 3; ++k) {
      const int kind = (id * 7 + k * 3) % 20;
      if (kind == 13 || kind == 14) {
        ++never;
        break;
      }
    }
  }
  EXPECT_EQ(e.routines().Count(), never);
  // Keeps the loops above from passing on a nearly empty log.
  EXPECT_GT(log.size(), 1500u);
}
