// A crowd of moving objects, each running five small overlap queries per frame from Update, and a
// row of trigger zones they pass through: once warmed up, a frame allocates nothing.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "tests/alloc/counting_allocator.h"

using namespace tv;
using tv::test::ScopedAllocationCounter;

namespace {

// Circles around its home point once a second and probes around itself like a runner does: from
// Update, or (inRoutine) from a routine that waits a frame after each pass.
struct Prober : Behaviour<Prober> {
  Vec3 home{0};
  float phase = 0;
  bool inRoutine = false;
  int hits = 0;
  std::array<Ref<Collider>, 10> near{};
  std::array<Ref<Collider>, 2> key{};
  std::array<Ref<Collider>, 100> wide{};

  void Start() override {
    if (inRoutine) StartRoutine(Contacts());
  }
  void Update() override {
    phase += Time::deltaTime() * 2 * kPi;
    Vec3 p = home + Vec3(std::cos(phase) * 3, 0, std::sin(phase) * 3);
    transform()->SetPosition(p);
    if (!inRoutine) Probe(p);
  }
  void Probe(Vec3 p) {
    hits += Physics::OverlapSphereNonAlloc(p, 0.5f, near);
    hits += Physics::OverlapSphereNonAlloc(p, 1.5f, key);
    hits += Physics::OverlapSphereNonAlloc(p, 1.0f, near, kAllLayers, QueryTriggerInteraction::Ignore);
    hits += Physics::OverlapSphereNonAlloc(p, 2.0f, near);
    hits += Physics::OverlapSphereNonAlloc(p, 6.0f, wide);
  }
  Routine Contacts() {
    for (;;) {
      Probe(transform()->position());
      co_await NextFrame();
    }
  }
};

struct ZoneCounter : Behaviour<ZoneCounter> {
  int enters = 0;
  void OnTriggerEnter(Collider&) override { ++enters; }
};

struct Crowd {
  std::vector<Prober*> probers;
  std::vector<ZoneCounter*> zones;
};

Crowd BuildCrowd(int count) {
  Crowd crowd;
  for (int i = 0; i < count; ++i) {
    GameObject* go = GameObject::Create("runner");
    auto* p = go->AddComponent<Prober>();
    p->home = Vec3(float(i % 40) * 2.5f, 0, float(i / 40) * 2.5f);
    p->phase = float(i) * 0.37f;
    p->inRoutine = i % 2 == 1;
    auto* s = go->AddComponent<SphereCollider>();
    s->radius = 0.3f;
    if (i % 5 == 0) go->AddComponent<Rigidbody>()->isKinematic = true;
  }
  for (int z = 0; z < 50; ++z) {
    GameObject* go = GameObject::Create("zone");
    go->transform()->SetPosition({float(z % 10) * 10, 0, float(z / 10) * 12});
    auto* b = go->AddComponent<BoxCollider>();
    b->size = {2, 2, 2};
    b->isTrigger = true;
    crowd.zones.push_back(go->AddComponent<ZoneCounter>());
  }
  for (Prober* p : FindObjectsOfType<Prober>()) crowd.probers.push_back(p);
  return crowd;
}

TEST(FrameAllocations, CounterSeesAllocations) {
  ScopedAllocationCounter count;
  auto v = std::make_unique<std::vector<int>>(100);
  EXPECT_EQ(count.allocations(), 2u);
  EXPECT_GE(count.bytes(), 100 * sizeof(int));
  v.reset();
  EXPECT_EQ(count.deallocations(), 2u);
}

TEST(FrameAllocations, CrowdRunningOverlapQueriesAllocatesNothingOnceWarm) {
  Engine engine;
  Crowd crowd = BuildCrowd(1000);
  // One full circle (60 frames) shows every state the frame will meet; a few more for good measure.
  engine.StepFrames(70);

  int hitsBefore = 0, entersBefore = 0;
  for (Prober* p : crowd.probers) hitsBefore += p->hits;
  for (ZoneCounter* z : crowd.zones) entersBefore += z->enters;

  ScopedAllocationCounter count;
  engine.StepFrames(120);
  size_t allocations = count.allocations();
  if (allocations > 0) {
    // Run one more frame with backtraces so the failure says where the allocation is.
    count.SetTrace(true);
    engine.Step();
    count.SetTrace(false);
  }
  EXPECT_EQ(allocations, 0u) << count.bytes() << " bytes in 120 frames";

  int hitsAfter = 0, entersAfter = 0;
  for (Prober* p : crowd.probers) hitsAfter += p->hits;
  for (ZoneCounter* z : crowd.zones) entersAfter += z->enters;
  EXPECT_GT(hitsAfter - hitsBefore, 120 * 1000) << "the queries found nothing: the test measures an idle path";
  EXPECT_GT(entersAfter, entersBefore) << "no trigger contacts happened while counting";
}

}  // namespace
