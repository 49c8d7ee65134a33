#include <array>

#include "tests/platform/physics/physics_fixture.h"

using namespace tv;
using tv::test::PhysicsTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using OverlapQuery = PhysicsTest;

TEST_F(OverlapQuery, FillsFromSlotZeroAndLeavesLaterSlotsAlone) {
  auto* a = Sphere("a", {0, 0, 0});
  auto* b = Sphere("b", {1, 0, 0});
  auto* far = Sphere("far", {50, 0, 0});
  std::array<Ref<Collider>, 5> buf;
  buf[2] = far;
  buf[4] = far;

  ASSERT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 2, buf), 2);
  EXPECT_EQ(buf[0], a);
  EXPECT_EQ(buf[1], b);
  EXPECT_EQ(buf[2], far) << "a slot past the count was overwritten";
  EXPECT_FALSE(buf[3]);
  EXPECT_EQ(buf[4], far);

  // A later, smaller result leaves the earlier hit in slot 1; once its object is gone it reads as none.
  ASSERT_EQ(Physics::OverlapSphereNonAlloc({1.2f, 0, 0}, 0.2f, buf), 1);
  EXPECT_EQ(buf[0], b);
  EXPECT_EQ(buf[1], b);
  Destroy(b->gameObject());
  engine.Step();
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({50, 0, 0}, 1, buf), 1);
  EXPECT_EQ(buf[0], far);
  EXPECT_FALSE(buf[1]) << "a destroyed collider in a stale slot still reads as live";
}

TEST_F(OverlapQuery, StopsAtBufferLengthKeepingCreationOrder) {
  std::vector<Collider*> made;
  // Created in an order unrelated to position or cell, spread over several grid cells.
  for (int i = 0; i < 8; ++i) made.push_back(Sphere("s" + std::to_string(i), {float((i * 5) % 8) - 4.0f, 0, float(i % 3) - 1}));
  std::array<Ref<Collider>, 3> small;
  ASSERT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 20, small), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(small[size_t(i)], made[size_t(i)]) << "slot " << i;

  auto all = Physics::OverlapSphere({0, 0, 0}, 20);
  ASSERT_EQ(all.size(), made.size());
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1]->creationIndex(), all[i]->creationIndex());
  EXPECT_TRUE(std::equal(all.begin(), all.end(), made.begin()));

  std::span<Ref<Collider>> none;
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 20, none), 0);
}

TEST_F(OverlapQuery, LayerMasksSelectLayers) {
  LayerMask::SetLayerName(8, "Runner");
  LayerMask::SetLayerName(9, "Door");
  Sphere("runner", {0, 0, 0}, 0.5f, 8);
  Sphere("door", {0.5f, 0, 0}, 0.5f, 9);
  Sphere("plain", {-0.5f, 0, 0}, 0.5f, 0);
  Sphere("top", {0, 0.5f, 0}, 0.5f, 31);

  EXPECT_THAT(Find({0, 0, 0}, 1, LayerMask::GetMask({"Runner"})), ElementsAre("runner"));
  EXPECT_THAT(Find({0, 0, 0}, 1, LayerMask::GetMask({"Door", "Runner"})), ElementsAre("runner", "door"));
  EXPECT_THAT(Find({0, 0, 0}, 1, 1 << 31), ElementsAre("top"));
  EXPECT_THAT(Find({0, 0, 0}, 1, 0), IsEmpty());
  EXPECT_THAT(Find({0, 0, 0}, 1), ElementsAre("runner", "door", "plain", "top"));
}

// The world keeps copies of layers and trigger flags; a change with nothing moved must reach the
// very next query, in a frame or outside one.
TEST_F(OverlapQuery, LayerAndTriggerChangesWithoutMovementCountAtOnce) {
  auto* a = Sphere("a", {0, 0, 0}, 0.5f, 8);
  Sphere("b", {0.5f, 0, 0}, 0.5f, 9);
  engine.Step();
  EXPECT_THAT(Find({0, 0, 0}, 1, 1 << 8), ElementsAre("a"));
  a->gameObject()->layer = 9;
  EXPECT_THAT(Find({0, 0, 0}, 1, 1 << 8), IsEmpty());
  EXPECT_THAT(Find({0, 0, 0}, 1, 1 << 9), ElementsAre("a", "b"));
  a->isTrigger = true;
  EXPECT_THAT(Find({0, 0, 0}, 1, 1 << 9, QueryTriggerInteraction::Ignore), ElementsAre("b"));
  // A layer outside 0..31 is found by the all-layers mask only.
  a->gameObject()->layer = 40;
  EXPECT_THAT(Find({0, 0, 0}, 1, kAllLayers), ElementsAre("a", "b"));
  EXPECT_THAT(Find({0, 0, 0}, 1, ~(1 << 9)), IsEmpty());
}

TEST_F(OverlapQuery, TriggersFollowQueryTriggerInteraction) {
  Sphere("solid", {0, 0, 0});
  Sphere("trigger", {0.5f, 0, 0})->isTrigger = true;
  using Q = QueryTriggerInteraction;
  EXPECT_THAT(Find({0, 0, 0}, 1, kAllLayers, Q::Collide), ElementsAre("solid", "trigger"));
  EXPECT_THAT(Find({0, 0, 0}, 1, kAllLayers, Q::Ignore), ElementsAre("solid"));
  EXPECT_THAT(Find({0, 0, 0}, 1, kAllLayers, Q::UseGlobal), ElementsAre("solid", "trigger"));
  Physics::queriesHitTriggers = false;
  EXPECT_THAT(Find({0, 0, 0}, 1, kAllLayers, Q::UseGlobal), ElementsAre("solid"));
  EXPECT_THAT(Find({0, 0, 0}, 1, kAllLayers, Q::Collide), ElementsAre("solid", "trigger"));
}

TEST_F(OverlapQuery, OnlyLiveEnabledCollidersOnActiveSceneObjectsCount) {
  auto* disabled = Sphere("disabled", {0, 0, 0});
  auto* inactive = Sphere("inactive", {0, 0, 0});
  auto* child = Sphere("child", {0, 0, 0});
  auto* dying = Sphere("dying", {0, 0, 0});
  auto* dyingComponent = Sphere("dyingComponent", {0, 0, 0});
  GameObject* parent = GameObject::Create("parent");
  child->transform()->SetParent(parent->transform());
  GameObject* tmpl = GameObject::CreateTemplate("template");
  tmpl->AddComponent<SphereCollider>();
  Sphere("live", {0, 0, 0});

  disabled->SetEnabled(false);
  inactive->gameObject()->SetActive(false);
  parent->SetActive(false);
  Destroy(dying->gameObject());
  Destroy(dyingComponent);
  EXPECT_THAT(Find({0, 0, 0}, 1), ElementsAre("live"));

  disabled->SetEnabled(true);
  inactive->gameObject()->SetActive(true);
  parent->SetActive(true);
  EXPECT_THAT(Find({0, 0, 0}, 1), ElementsAre("disabled", "inactive", "child", "live"));

  // A copy of the template is a scene object with a later creation index.
  GameObject* copy = Instantiate(tmpl, Vec3(0), QuatIdentity());
  copy->name = "copy";
  engine.Step();
  EXPECT_THAT(Find({0, 0, 0}, 1), ElementsAre("disabled", "inactive", "child", "live", "copy"));
}

TEST_F(OverlapQuery, MovedColliderIsFoundAtItsNewPlaceOnly) {
  auto* c = Sphere("mover", {0, 0, 0});
  ASSERT_THAT(Find({0, 0, 0}, 1), ElementsAre("mover"));

  // Moves made outside a frame are seen by the next query.
  c->transform()->SetPosition({40, 0, -13});
  EXPECT_THAT(Find({0, 0, 0}, 1), IsEmpty());
  EXPECT_THAT(Find({40, 0, -13}, 1), ElementsAre("mover"));

  // Moves made during a frame are in the grid by the next frame; a parent's move carries the child.
  GameObject* parent = GameObject::Create("parent");
  c->transform()->SetParent(parent->transform());
  parent->transform()->SetPosition({-62, 0, 7});
  engine.Step();
  EXPECT_THAT(Find({40, 0, -13}, 1), IsEmpty());
  EXPECT_THAT(Find({-22, 0, -6}, 1), ElementsAre("mover"));
  EXPECT_EQ(engine.Module<PhysicsWorld>().occupiedCells(), 1u) << "the old cells were not released";
}

struct QueryInUpdate : Behaviour<QueryInUpdate> {
  Vec3 moveTo{0};
  Vec3 probe{0};
  int seen = -1;
  void Update() override {
    transform()->SetPosition(moveTo);
    std::array<Ref<Collider>, 4> buf;
    seen = Physics::OverlapSphereNonAlloc(probe, 0.5f, buf);
  }
};

TEST_F(OverlapQuery, MidFrameMovesReachTheGridAtTheNextSync) {
  auto* c = Sphere("mover", {0, 0, 0});
  auto* q = c->gameObject()->AddComponent<QueryInUpdate>();
  q->moveTo = {20, 0, 0};
  q->probe = {20, 0, 0};
  engine.Step();
  EXPECT_EQ(q->seen, 0) << "within the frame the grid still holds the pose of the frame's start";
  engine.Step();
  EXPECT_EQ(q->seen, 1);

  // SyncTransforms (or autoSyncTransforms) brings the move in at once.
  Physics::autoSyncTransforms = true;
  q->moveTo = q->probe = {-20, 0, 0};
  engine.Step();
  EXPECT_EQ(q->seen, 1);
}

TEST_F(OverlapQuery, ShapeFieldsAndCellSizeChangesAreSeen) {
  auto* c = Sphere("s", {0, 0, 0}, 0.5f);
  EXPECT_THAT(Find({3, 0, 0}, 0.1f), IsEmpty());
  c->radius = 3;
  engine.Step();
  EXPECT_THAT(Find({3, 0, 0}, 0.1f), ElementsAre("s"));
  c->radius = 0.5f;
  Physics::SyncTransforms();
  EXPECT_THAT(Find({3, 0, 0}, 0.1f), IsEmpty());
  c->radius = 3;
  engine.Step();
  // A collider larger than many cells is still found everywhere it reaches.
  auto* big = Box("road", {0, 0, 500}, {10, 1, 1000});
  EXPECT_THAT(Find({4, 0, 990}, 0.5f), ElementsAre("road"));
  big->SetEnabled(false);
  EXPECT_THAT(Find({4, 0, 990}, 0.5f), IsEmpty());

  Physics::SetGridCellSize(0.5f);
  EXPECT_THAT(Find({2.9f, 0, 0}, 0.1f), ElementsAre("s"));
  EXPECT_THROW(Physics::SetGridCellSize(0), std::invalid_argument);
}

TEST_F(OverlapQuery, DegenerateQueriesFindNothing) {
  Sphere("s", {0, 0, 0});
  EXPECT_THAT(Find({0, 0, 0}, -1), IsEmpty());
  EXPECT_THAT(Find({0, 0, 0}, NAN), IsEmpty());
  EXPECT_THAT(Find({NAN, 0, 0}, 1), IsEmpty());
  EXPECT_THAT(Find({0, 0, 0}, INFINITY), IsEmpty());
  EXPECT_THAT(Find({0.5f, 0, 0}, 0), ElementsAre("s")) << "a point on the surface touches";
}

TEST_F(OverlapQuery, MatchesANaiveScanAcrossAShuffledCrowd) {
  // A seeded crowd moved around over several frames: the grid must agree with testing every collider.
  std::vector<SphereCollider*> all;
  uint32_t seed = 12345;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  for (int i = 0; i < 300; ++i) all.push_back(Sphere("c" + std::to_string(i), {rnd() * 80 - 40, 0, rnd() * 80 - 40}, 0.2f + rnd()));
  for (int frame = 0; frame < 5; ++frame) {
    for (auto* c : all)
      if (rnd() < 0.5f) c->transform()->SetPosition({rnd() * 80 - 40, rnd() * 2, rnd() * 80 - 40});
    engine.Step();
    for (int q = 0; q < 20; ++q) {
      Vec3 center{rnd() * 80 - 40, 0, rnd() * 80 - 40};
      float r = rnd() * 10;
      std::vector<Collider*> expected;
      for (auto* c : all)
        if (Distance(c->transform()->position(), center) <= r + c->radius) expected.push_back(c);
      EXPECT_EQ(Physics::OverlapSphere(center, r), expected) << "frame " << frame << " query " << q;
    }
  }
}

// A short buffer over an area holding most of a layer is filled by walking the layer in creation
// order: it must hold exactly the first hits of the full answer while colliders move, die, come
// back into freed slots, change layers and trigger flags, grow oversized and the cells change size.
TEST_F(OverlapQuery, AShortBufferOverACrowdHoldsTheFirstHitsOfTheFullAnswer) {
  uint32_t seed = 777;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  std::vector<SphereCollider*> live;
  int made = 0;
  auto add = [&] {
    const int layer = rnd() < 0.8f ? 8 : (rnd() < 0.5f ? 9 : 40);
    auto* c = Sphere("c" + std::to_string(made++), {rnd() * 30 - 15, 0, rnd() * 30 - 15}, 0.2f + rnd() * 0.5f, layer);
    if (rnd() < 0.1f) c->isTrigger = true;
    live.push_back(c);
  };
  for (int i = 0; i < 400; ++i) add();
  PhysicsWorld& world = engine.Module<PhysicsWorld>();
  const uint64_t walksBefore = world.firstHitWalks();
  int queries = 0;
  using Q = QueryTriggerInteraction;
  for (int frame = 0; frame < 12; ++frame) {
    for (size_t i = 0; i < live.size(); ++i) {
      SphereCollider* c = live[i];
      const float u = rnd();
      if (u < 0.3f) {
        c->transform()->SetPosition({rnd() * 30 - 15, 0, rnd() * 30 - 15});
      } else if (u < 0.33f) {
        Destroy(c->gameObject());
        live.erase(live.begin() + long(i--));
      } else if (u < 0.35f) {
        c->gameObject()->layer = c->gameObject()->layer == 8 ? 9 : 8;
      } else if (u < 0.37f) {
        c->isTrigger = !c->isTrigger;
      } else if (u < 0.39f) {
        c->SetEnabled(!c->enabled());
      } else if (u < 0.40f) {
        c->gameObject()->SetActive(!c->gameObject()->activeSelf());
      } else if (u < 0.405f) {
        c->radius = c->radius > 50 ? 0.5f : 600;  // over more cells than a collider is binned in
      }
    }
    for (int i = 0; i < 20; ++i) add();
    // Off and back on twice between two full answers each (outside a frame a query syncs at once).
    for (int k = 0; k < 4 && !live.empty(); ++k) {
      GameObject* go = live[size_t(rnd() * float(live.size())) % live.size()]->gameObject();
      for (int flip = 0; flip < 4; ++flip) {
        go->layer = go->layer == 8 ? 9 : 8;
        Physics::OverlapSphere({0, 0, 0}, 1);
      }
    }
    if (frame == 6) Physics::SetGridCellSize(3);
    engine.Step();
    // Every other frame only full answers are asked for: what changed over two frames (colliders
    // made, gone, and made again in the freed places) reaches the lists at once.
    if (frame % 2 == 1) continue;
    for (int q = 0; q < 24; ++q) {
      const Vec3 centre{rnd() * 10 - 5, 0, rnd() * 10 - 5};
      const float radius = 12 + rnd() * 20;
      const int mask = q % 6 == 5 ? kAllLayers : q % 6 == 4 ? (1 << 8 | 1 << 9) : q % 3 == 0 ? 1 << 9 : 1 << 8;
      const Q trig = q % 4 == 3 ? Q::Ignore : Q::Collide;
      std::vector<Collider*> full = Physics::OverlapSphere(centre, radius, mask, trig);
      for (size_t size : {1u, 7u, 60u, 200u}) {
        std::vector<Ref<Collider>> buf(size);
        const int n = Physics::OverlapSphereNonAlloc(centre, radius, buf, mask, trig);
        ASSERT_EQ(size_t(n), std::min(size, full.size())) << "frame " << frame << " query " << q << " buffer " << size;
        for (int k = 0; k < n; ++k)
          ASSERT_EQ(buf[size_t(k)].get(), full[size_t(k)]) << "frame " << frame << " query " << q << " buffer " << size << " slot " << k;
        ++queries;
      }
    }
  }
  // Most of these asked for fewer hits than a layer holds over most of it: the walk answered them.
  EXPECT_GT(world.firstHitWalks() - walksBefore, uint64_t(queries / 3));
}

}  // namespace
