// Scene loading: sync and async, from inside and outside a frame, and what survives a reload.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "tests/platform/engine/probe.h"

using namespace tv;
using tvtest::Script;

namespace {

// A service that lives across reloads: a copy in a reloaded scene finds the instance and removes
// itself, as the game's service components do.
struct Service : Behaviour<Service> {
  // Static state outlives each test's engine, so SetUp clears it before a scene is built.
  static inline Ref<Service> instance;
  static inline int starts = 0;
  void Awake() override {
    if (instance) {
      // The newcomer returns before touching instance, so the first service stays the one on
      // record. Its object lingers until the destruction is carried out.
      Destroy(gameObject());
      return;
    }
    instance = this;
    DontDestroyOnLoad(gameObject());
  }
  void Start() override { ++starts; }
};

struct SceneFixture : ::testing::Test {
  Engine e;
  int builds = 0;
  void SetUp() override {
    Service::instance.Reset();
    Service::starts = 0;
    // Only registers the builder, which runs when scene 0 is loaded. builds therefore counts loads
    // of scene 0 and not of the other scenes.
    e.RegisterScene(0, [this] {
      ++builds;
      GameObject::Create("level")->AddComponent<Script>();
      GameObject* svc = GameObject::Create("service");
      svc->AddComponent<Service>();
      GameObject::Create("serviceChild", svc->transform());
    });
    e.RegisterScene(1, [] { GameObject::Create("other"); });
  }
  // Walks the objects the engine reports, survivors included, so a leftover duplicate shows up as
  // 2.
  int Count(std::string_view name) {
    int n = 0;
    e.ForEachObject([&](GameObject* go) { n += go->name == name; });
    return n;
  }
};

}  // namespace

TEST_F(SceneFixture, ReloadKeepsEachSurvivorExactlyOnce) {
  e.LoadScene(0);
  Ref<GameObject> firstLevel(FindObjectByName("level"));
  Ref<Service> svc = Service::instance;
  ASSERT_TRUE(svc);
  for (int i = 0; i < 3; ++i) {
    // Outside a frame the load happens inside the call. The step after it lets the duplicate
    // service's Destroy finish and gives Start a chance to run.
    e.LoadScene(0);
    e.Step();
  }
  EXPECT_EQ(builds, 4);
  EXPECT_EQ(e.sceneLoadCount(), 4);
  EXPECT_FALSE(firstLevel) << "scene objects go with the scene";
  EXPECT_EQ(Count("level"), 1);
  EXPECT_EQ(Count("service"), 1);
  EXPECT_EQ(Count("serviceChild"), 1) << "a survivor keeps its children";
  EXPECT_EQ(Service::instance.get(), svc.get());
  EXPECT_EQ(FindObjectsOfType<Service>().size(), 1u);
  EXPECT_EQ(Service::starts, 1) << "a copy that removed itself in Awake never starts";

  e.LoadScene(1);
  EXPECT_EQ(Count("level"), 0);
  EXPECT_EQ(Count("service"), 1);
  EXPECT_EQ(Count("other"), 1);
  EXPECT_EQ(e.activeSceneIndex(), 1);
}

TEST_F(SceneFixture, LoadInsideAFrameWaitsForTheNextFrameStart) {
  e.LoadScene(0);
  Ref<GameObject> oldLevel(FindObjectByName("level"));
  auto* trigger = oldLevel->GetComponent<Script>();
  bool lateUpdateAfterRequest = false;
  // Asks only once: the old level is gone before the next frame's updates, and its replacement has
  // no update function.
  trigger->update = [&](Script&) { e.LoadScene(0); };
  trigger->lateUpdate = [&](Script&) { lateUpdateAfterRequest = true; };
  e.Step();
  EXPECT_TRUE(lateUpdateAfterRequest) << "the rest of the frame runs on the old scene";
  EXPECT_TRUE(oldLevel);
  EXPECT_EQ(builds, 1);

  e.Step();
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(oldLevel);
  auto* fresh = FindObjectByName("level")->GetComponent<Script>();
  EXPECT_EQ(fresh->updates, 1) << "loaded at the frame's start, the new scene starts and updates in it";
}

TEST_F(SceneFixture, LoadFromAHookOutsideAFrameIsHeldUntilTheNextFrame) {
  e.RegisterScene(2, [this] {
    // Awake runs while LoadScene(2) is still building, so this asks for scene 1 from within
    // another load.
    GameObject::Create("jumper")->AddComponent<Script>()->awake = [this](Script&) { e.LoadScene(1); };
  });
  e.LoadScene(2);
  EXPECT_EQ(Count("jumper"), 1) << "the build that asked for another scene is not torn down under it";
  EXPECT_EQ(e.activeSceneIndex(), 2);
  e.Step();
  EXPECT_EQ(e.activeSceneIndex(), 1);
  EXPECT_EQ(Count("jumper"), 0);
}

TEST_F(SceneFixture, AsyncLoadCompletesAtTheStartOfTheNextFrame) {
  // Building scene 1 leaves builds at 0, so the count below belongs to the async load alone.
  e.LoadScene(1);
  auto op = e.LoadSceneAsync(0);
  int completions = 0;
  op->completed.Add([&] { ++completions; });
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(builds, 0);
  e.Step();
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(builds, 1);
  e.Step();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(completions, 1);

  // Two requests in one frame: one load, both operations complete.
  auto* level = FindObjectByName("level")->GetComponent<Script>();
  std::shared_ptr<AsyncOperation> first, second;
  level->update = [&](Script&) {
    if (!first) {
      first = SceneManager::LoadSceneAsync(1);
      // Replaces the pending request for scene 1. The earlier operation is completed along with
      // this one by the single load at the next frame's start.
      second = SceneManager::LoadSceneAsync(0);
    }
  };
  e.Step();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(first->isDone);
  e.Step();
  EXPECT_TRUE(first->isDone);
  EXPECT_TRUE(second->isDone);
  EXPECT_EQ(e.activeSceneIndex(), 0) << "the last request wins";
  EXPECT_EQ(builds, 2);
}

TEST_F(SceneFixture, UnknownBuildIndexIsRefused) {
  // Both calls throw at the request and leave nothing pending, which the step confirms by loading
  // no scene.
  EXPECT_THROW(e.LoadScene(9), std::out_of_range);
  EXPECT_THROW(e.LoadSceneAsync(9), std::out_of_range);
  e.Step();
  EXPECT_EQ(e.sceneLoadCount(), 0);
}
