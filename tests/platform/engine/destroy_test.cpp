// Destruction: deferred to the end of the frame, detaching is immediate, handles read as none.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "tests/platform/engine/probe.h"

using namespace tv;
using tvtest::AddScript;
using tvtest::Log;
using tvtest::ProbeComponent;
using tvtest::Script;

// Two ways of leaving a parent in one update, counted at each point. Three children stay three
// after Destroy, drop to two when another is detached, and end at one when the frame finishes and
// the destroyed child goes.
TEST(Destroy, DeferredToFrameEndWhileDetachIsImmediate) {
  Engine e;
  GameObject* squad = GameObject::Create("squad");
  std::vector<Ref<GameObject>> runners;
  for (int i = 0; i < 3; ++i) runners.emplace_back(GameObject::Create("runner", squad->transform()));

  // The counts start at -1, which no child count can be, so a hook that never ran shows up as a
  // failure.
  int countAfterDestroy = -1, countAfterDetach = -1, countInLateUpdate = -1;
  bool reachableInLateUpdate = false;
  Script* killer = AddScript("killer");
  killer->update = [&](Script& s) {
    if (s.updates != 1) return;
    Destroy(runners[0].get());
    countAfterDestroy = squad->transform()->childCount();
    runners[1]->transform()->SetParent(nullptr);
    countAfterDetach = squad->transform()->childCount();
  };
  killer->lateUpdate = [&](Script&) {
    if (countInLateUpdate >= 0) return;
    countInLateUpdate = squad->transform()->childCount();
    reachableInLateUpdate = bool(runners[0]);
  };
  e.Step();
  EXPECT_EQ(countAfterDestroy, 3) << "a destroyed runner still counts until the frame ends";
  EXPECT_EQ(countAfterDetach, 2) << "a detached runner stops counting at once";
  EXPECT_EQ(countInLateUpdate, 2);
  EXPECT_TRUE(reachableInLateUpdate);
  EXPECT_FALSE(runners[0]) << "gone once the frame is over";
  EXPECT_TRUE(runners[1]);
  EXPECT_EQ(squad->transform()->childCount(), 1);
}

TEST(Destroy, HandleToDestroyedObjectReadsAsNoneEvenWhenItsSlotIsReused) {
  Engine e;
  GameObject* go = GameObject::Create("a");
  auto* p = go->AddComponent<ProbeComponent>();
  Ref<GameObject> ref(go);
  Ref<ProbeComponent> cref(p);
  Ref<Transform> tref(go->transform());
  Destroy(go);
  // Destroy has only been requested so far; all three kinds of handle stay usable until the step
  // below.
  EXPECT_TRUE(ref && cref && tref);
  e.Step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(cref);
  EXPECT_FALSE(tref);
  EXPECT_TRUE(ref == nullptr);

  // New objects take the freed slots; old handles must not see them.
  for (int i = 0; i < 3; ++i) GameObject::Create("new")->AddComponent<ProbeComponent>();
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(cref.get(), nullptr);
  EXPECT_EQ(tref.get(), nullptr);
}

TEST(Destroy, ParentTakesItsWholeTreeOnceEachParentsFirst) {
  Log log;  // outlives the engine, whose shutdown still logs
  Engine e;
  // Every probe writes to the one shared log under its own label, so the order across objects can
  // be read from a single list.
  auto probe = [&](const char* name, Transform* parent) {
    auto* p = GameObject::Create(name, parent)->AddComponent<ProbeComponent>();
    p->log = &log;
    p->label = name;
    return p;
  };
  ProbeComponent* parent = probe("parent", nullptr);
  ProbeComponent* a = probe("a", parent->transform());
  probe("a1", a->transform());
  ProbeComponent* b = probe("b", parent->transform());
  Ref<GameObject> bRef(b->gameObject());
  int childrenSeenByParent = -1;
  auto* watcher = parent->gameObject()->AddComponent<Script>();
  // Reads the child count inside the parent's own hook, the only moment that shows which children
  // are still attached while it is being destroyed.
  watcher->onDestroy = [&](Script& s) { childrenSeenByParent = s.transform()->childCount(); };

  Destroy(b->gameObject());  // also destroyed on its own in the same frame
  Destroy(parent->gameObject());
  // Leaves only what the step itself logs.
  log.clear();
  e.Step();

  std::vector<std::string> destroyed;
  // The step also logs updates and other hooks; only the destroy order matters here.
  for (const auto& line : log)
    if (line.ends_with(".OnDestroy")) destroyed.push_back(line);
  // b was queued first and goes first; then the parent, then what is left of its tree.
  EXPECT_EQ(destroyed, (Log{"b.OnDestroy", "parent.OnDestroy", "a.OnDestroy", "a1.OnDestroy"}));
  EXPECT_EQ(childrenSeenByParent, 1) << "b left at its own destroy; a is still attached";
  EXPECT_FALSE(bRef);
  EXPECT_EQ(e.objectCount(), 0u);
}

// The hook moves second out from under root while root is already being destroyed. The set of
// objects to go is settled before hooks run, so a late detach does not change it.
TEST(Destroy, HookThatDetachesASiblingDoesNotSaveIt) {
  Engine e;
  GameObject* root = GameObject::Create("root");
  Script* first = AddScript("first", root->transform());
  Ref<GameObject> second(GameObject::Create("second", root->transform()));
  Ref<GameObject> third(GameObject::Create("third", root->transform()));
  first->onDestroy = [&](Script&) { second->transform()->SetParent(nullptr); };
  Destroy(root);
  e.Step();
  EXPECT_FALSE(second) << "the tree that goes is the one standing when the destroy happens";
  EXPECT_FALSE(third);
  EXPECT_EQ(e.objectCount(), 0u);
}

TEST(Destroy, ComponentGoesAloneAtFrameEnd) {
  Log log;  // outlives the engine, whose shutdown still logs
  Engine e;
  GameObject* go = GameObject::Create("a");
  auto* p = go->AddComponent<ProbeComponent>();
  p->log = &log;
  auto* other = go->AddComponent<Script>();
  Ref<ProbeComponent> ref(p);
  e.Step();
  log.clear();
  // Destroying a component leaves its object alone. Lookup stops finding it at once, yet the log
  // below shows that it still gets this frame's Update and LateUpdate before it is disabled and
  // destroyed.
  Destroy(p);
  EXPECT_EQ(go->GetComponent<ProbeComponent>(), nullptr) << "no longer found once destroyed";
  EXPECT_TRUE(ref) << "but still reachable until the frame ends";
  e.Step();
  EXPECT_EQ(log, (Log{"probe.Update", "probe.LateUpdate", "probe.OnDisable", "probe.OnDestroy"}));
  EXPECT_FALSE(ref);
  ASSERT_EQ(go->components().size(), 1u);
  EXPECT_EQ(go->components()[0].get(), other);
  e.Step();
  // One update for each of the three steps: the removal of its neighbour cost this script nothing.
  EXPECT_EQ(other->updates, 3);
}

TEST(Destroy, ImmediateDuringUpdateSkipsNobodyElse) {
  Engine e;
  std::vector<Script*> s;
  for (int i = 0; i < 4; ++i) s.push_back(AddScript("s" + std::to_string(i)));
  // The victim comes before the script that destroys it. If removal closed the gap during the
  // walk, s[3] would slide into the place just visited and miss its update.
  Ref<Script> victim(s[0]);
  bool noneAtOnce = false;
  s[2]->update = [&](Script& self) {
    if (self.updates == 1) {
      DestroyImmediate(victim->gameObject());
      noneAtOnce = !victim;
    }
  };
  e.Step();
  EXPECT_TRUE(noneAtOnce) << "DestroyImmediate ends the handle at once, inside a frame too";
  EXPECT_EQ(s[1]->updates, 1);
  EXPECT_EQ(s[3]->updates, 1) << "the update walk must not skip past the removed component";
  e.Step();
  EXPECT_EQ(s[3]->updates, 2);
  EXPECT_EQ(e.objectCount(), 3u);
}

TEST(Destroy, ImmediateFromARoutineKeepsTheRoutineWalkIntact) {
  Engine e;
  int resumed[3] = {0, 0, 0};
  std::vector<Script*> s;
  for (int i = 0; i < 3; ++i) s.push_back(AddScript("s"));
  // The lambda captures nothing and takes its state as parameters, which are copied into the
  // coroutine frame. Captures would live in the lambda object instead, and a suspended routine
  // would depend on that object's lifetime.
  auto loop = [](int* count, std::function<void()> each) -> Routine {
    for (;;) {
      co_await NextFrame();
      ++*count;
      if (each) each();
    }
  };
  // A handle, so on the second frame the routine finds it empty and does not destroy the object
  // again.
  Ref<GameObject> middle(s[1]->gameObject());
  s[0]->StartRoutine(loop(&resumed[0], [&] {
    if (middle) DestroyImmediate(middle.get());
  }));
  s[1]->StartRoutine(loop(&resumed[1], nullptr));
  s[2]->StartRoutine(loop(&resumed[2], nullptr));
  e.StepFrames(2);
  EXPECT_EQ(resumed[0], 2);
  // The first routine removes this one's owner in the same pass, before this one resumes. The
  // third must still resume in both frames.
  EXPECT_EQ(resumed[1], 0) << "its owner went before its turn came";
  EXPECT_EQ(resumed[2], 2);
}

// Counts its instances: the memory of a torn-down component goes at the compaction after it.
struct Tracked : Behaviour<Tracked> {
  static inline int instances = 0;
  std::function<void(Tracked&)> update, onDestroy;
  int updates = 0;
  Tracked() { ++instances; }
  // Copies have to be counted too, or the destructor would take the count below the number alive.
  // The hooks are carried over, but updates starts again from zero.
  Tracked(const Tracked& o) : Behaviour<Tracked>(o), update(o.update), onDestroy(o.onDestroy) { ++instances; }
  ~Tracked() override { --instances; }
  void Update() override {
    ++updates;
    if (update) update(*this);
  }
  void OnDestroy() override {
    if (onDestroy) onDestroy(*this);
  }
};

// The end-of-frame compaction looks only at what was torn down since the last one. Over frames of
// random destroys (trees, lone components, immediate ones, hooks that reparent a live object under
// a dying one or make new objects), what it keeps must be exactly the live ones in creation order:
// the objects walked, the components updated, each object's components and the parent and child
// links of every transform; and the memory of everything torn down is gone.
TEST(Destroy, CompactionKeepsExactlyTheLiveInCreationOrder) {
  // The count is static and would otherwise carry over from earlier use in the same process.
  Tracked::instances = 0;
  {
    // (The helpers outlive the engine: its teardown still runs the hooks that use them.)
    uint32_t seed = 4242;
    // A repeatable generator, so a failing frame fails again on the next run. The arithmetic wraps
    // at 32 bits by design, and the low 8 bits are dropped because they repeat quickly in such a
    // generator. n must not be zero.
    auto rnd = [&](uint32_t n) {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) % n;
    };
    std::vector<Ref<GameObject>> objects;  // creation order
    std::vector<Ref<Tracked>> comps;       // creation order
    std::vector<const Tracked*> updated;
    // Appends to both lists as it creates, which keeps them in creation order. Each object gets
    // one to three components, so removing a single one often leaves others whose order can be
    // checked.
    std::function<GameObject*(Transform*)> make = [&](Transform* parent) {
      GameObject* go = GameObject::Create("o" + std::to_string(objects.size()), parent);
      objects.emplace_back(go);
      for (uint32_t k = 0, n = 1 + rnd(3); k < n; ++k) {
        Tracked* c = go->AddComponent<Tracked>();
        comps.emplace_back(c);
        c->update = [&updated](Tracked& self) { updated.push_back(&self); };
      }
      return go;
    };
    // Entries are never erased; dead handles are skipped here. That makes this list the expected
    // answer, independent of the engine's own bookkeeping.
    auto liveObjects = [&] {
      std::vector<GameObject*> out;
      for (auto& r : objects)
        if (r) out.push_back(r.get());
      return out;
    };
    auto liveComps = [&] {
      std::vector<Tracked*> out;
      for (auto& r : comps)
        if (r) out.push_back(r.get());
      return out;
    };
    Engine e;
    for (int i = 0; i < 60; ++i) {
      std::vector<GameObject*> all = liveObjects();
      make(all.empty() || rnd(3) == 0 ? nullptr : all[rnd(uint32_t(all.size()))]->transform());
    }
    e.Step();
    for (int frame = 0; frame < 40; ++frame) {
      for (int k = 0; k < 6; ++k) {
        // Taken afresh for every operation, because an immediate destroy or a copy earlier in the
        // same frame changes what is alive. Objects waiting for the frame's end still count as
        // live.
        std::vector<GameObject*> objs = liveObjects();
        std::vector<Tracked*> cs = liveComps();
        if (objs.empty() || cs.empty()) break;
        GameObject* go = objs[rnd(uint32_t(objs.size()))];
        switch (rnd(6)) {
          case 0: Destroy(go); break;
          case 1: Destroy(cs[rnd(uint32_t(cs.size()))]); break;
          // The new parent comes from the same list, so it can be the object itself, one of its
          // descendants or one already waiting to be destroyed.
          case 2: go->transform()->SetParent(rnd(2) ? nullptr : objs[rnd(uint32_t(objs.size()))]->transform()); break;
          case 3: {
            // Dying, it takes a live object under it, or leaves a new one behind.
            Tracked* c = go->GetComponent<Tracked>();
            if (!c) break;
            Ref<GameObject> other(objs[rnd(uint32_t(objs.size()))]);
            const bool adopt = rnd(2) == 0;
            // The handle and the choice are captured by value because the hook runs after this
            // case's locals are gone. make is captured by reference and outlives the engine.
            c->onDestroy = [&make, other, adopt](Tracked& self) {
              if (!adopt) {
                make(nullptr);
              } else if (GameObject* o = other.get(); o && !o->pendingDestroy()) {
                o->transform()->SetParent(self.transform(), false);
              }
            };
            Destroy(go);
            break;
          }
          case 4: DestroyImmediate(go); break;
          case 5:
            if (rnd(2)) {
              make(rnd(2) ? nullptr : go->transform());
            } else {
              // A copy of the tree: its objects and their components are listed root first.
              std::function<void(GameObject*)> track = [&](GameObject* o) {
                objects.emplace_back(o);
                // The root's components are added before its children are visited. The lists must
                // match the order in which the copy was made, or the comparisons below would fail
                // on order alone.
                for (const auto& c : o->components())
                  if (auto* t = GameObject::As<Tracked>(c.get())) comps.emplace_back(t);
                for (Transform* child : o->transform()->children()) track(child->gameObject());
              };
              track(Instantiate(go));
            }
            break;
        }
      }
      e.Step();
      std::vector<GameObject*> walked;
      e.ForEachObject([&](GameObject* go) { walked.push_back(go); });
      ASSERT_EQ(walked, liveObjects()) << "frame " << frame;
      // An empty handle only proves that a component is unreachable. Comparing the instance count
      // proves that its destructor has run as well.
      ASSERT_EQ(Tracked::instances, int(liveComps().size())) << "frame " << frame << ": torn down but not freed";
      for (GameObject* go : liveObjects()) {
        std::vector<Component*> own;
        for (Tracked* c : liveComps())
          if (c->gameObject() == go) own.push_back(c);
        std::vector<Component*> held;
        for (const auto& c : go->components()) held.push_back(c.get());
        // Compares contents and order: what the object holds against the live components that name
        // it as their owner.
        ASSERT_EQ(held, own) << "frame " << frame << " " << go->name;
        if (Transform* p = go->transform()->parent()) {
          ASSERT_TRUE(Ref<GameObject>(p->gameObject())) << go->name << " hangs under a dead parent";
          // Exactly one: zero would mean that the parent lost the link, two that a reparent left a
          // stale one behind.
          ASSERT_EQ(std::count(p->children().begin(), p->children().end(), go->transform()), 1) << go->name;
        }
        for (Transform* child : go->transform()->children()) ASSERT_EQ(child->parent(), go->transform());
      }
      // Next frame's updates (none destroyed in it): every live component once, in creation order.
      updated.clear();
      // Listed before the step, so anything created during it is not expected to have updated.
      std::vector<Tracked*> before = liveComps();
      e.Step();
      std::vector<const Tracked*> expected;
      // Leaves out components that have never updated. The rest must match the recorded updates
      // one for one, so a skipped, repeated or misplaced update fails.
      for (Tracked* c : before)
        if (c->updates > 0) expected.push_back(c);
      ASSERT_EQ(updated, expected) << "frame " << frame;
    }
  }
  // The engine has gone out of scope here, so this also covers what was still alive at shutdown.
  EXPECT_EQ(Tracked::instances, 0);
}

TEST(Destroy, DelayedDestroyRunsOnScaledTime) {
  Engine e;
  Ref<GameObject> a(GameObject::Create("a"));
  Destroy(a.get(), 0.5f);
  // 29 frames of 1/60 s make about 0.483 s, just short of the delay.
  e.StepFrames(29);
  EXPECT_TRUE(a);
  e.Step();  // 30 frames of 1/60 s reach 0.5 s
  EXPECT_FALSE(a);

  Ref<GameObject> b(GameObject::Create("b"));
  Destroy(b.get(), 0.1f);
  Time::SetTimeScale(0);
  // 0.1 s is 6 frames, so 60 frames would be far more than enough if paused time counted. The 6
  // frames after the pause then have to supply the whole delay.
  e.StepFrames(60);
  EXPECT_TRUE(b) << "paused time holds a delayed destroy";
  Time::SetTimeScale(1);
  e.StepFrames(6);
  EXPECT_FALSE(b);
}

TEST(Find, WithTagIsLiveActiveSceneObjectsInCreationOrder) {
  Engine e;
  auto make = [](const char* name, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent);
    go->tag = "Enemy";
    return go;
  };
  // Untagged itself, so it must not be returned, but the tagged child beneath it must.
  GameObject* group = GameObject::Create("group");
  GameObject* a = make("a", group->transform());
  GameObject* b = make("b");
  GameObject* hidden = make("hidden");
  hidden->SetActive(false);
  GameObject* doomedGroup = GameObject::Create("doomedGroup");
  // Neither tagged for destruction on its own nor inactive: it is left out only because its parent
  // is about to go.
  make("inDoomedGroup", doomedGroup->transform());
  GameObject* doomed = make("doomed");
  GameObject* tmpl = GameObject::CreateTemplate("enemyTemplate");
  tmpl->tag = "Enemy";
  GameObject::Create("other")->tag = "Runner";

  Destroy(doomed);
  Destroy(doomedGroup);
  // No step has run since the two destroys, so both doomed objects still exist and are left out
  // because they are pending. Of the tagged ones, hidden drops out as inactive and the template
  // because it is not in the scene.
  EXPECT_EQ(FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{a, b}));
  EXPECT_EQ(FindWithTag("Enemy"), a);
  EXPECT_TRUE(FindGameObjectsWithTag("Nobody").empty());
  EXPECT_EQ(FindWithTag("Nobody"), nullptr);
}
