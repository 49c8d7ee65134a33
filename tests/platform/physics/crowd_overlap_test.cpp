#include "platform/physics/crowd_overlap.h"

#include <cmath>
#include <memory>
#include <vector>

#include "tests/platform/physics/physics_fixture.h"

using namespace tv;
using tv::test::PhysicsTest;

namespace {

using CrowdOverlapTest = PhysicsTest;

// Every centre's answer from the crowd equals its own query's hits, in the same order.
void ExpectSameAsEachQuery(const CrowdOverlap& crowd, const std::vector<Vec3>& centres, float radius, int mask) {
  ASSERT_TRUE(crowd.answered());
  std::vector<Ref<Collider>> own(CrowdOverlap::kMaxCandidates);
  for (size_t k = 0; k < centres.size(); ++k) {
    const int n = Physics::OverlapSphereNonAlloc(centres[k], radius, own, mask);
    std::vector<Collider*> expected, got;
    for (int i = 0; i < n; ++i) expected.push_back(own[size_t(i)].get());
    crowd.ForEachHit(k, [&](int i) { got.push_back(crowd.candidate(i).get()); });
    ASSERT_EQ(got, expected) << "centre " << k << " at " << centres[k].x << "," << centres[k].z << " radius " << radius;
    ASSERT_EQ(crowd.HitCount(k), n);
  }
}

// A disc of centres (a crowd in formation) among spheres, turned and plain boxes and capsules, many
// of them on the edge of the centres' reach: every radius, from probes far smaller than a tile to a
// scan reaching the whole crowd, gives each centre what its own query gives.
TEST_F(CrowdOverlapTest, EveryCentreGetsWhatItsOwnQueryFinds) {
  constexpr int kLayer = 9;
  for (int i = 0; i < 240; ++i) {
    const float a = float(i) * 0.7f, d = 2.0f + float(i % 40);
    const Vec3 p(d * std::cos(a), 0.5f, d * std::sin(a) + 12.0f);
    GameObject* go = GameObject::Create("shape" + std::to_string(i));
    go->layer = i % 7 == 0 ? 0 : kLayer;  // a few on another layer, never found
    go->transform()->SetPosition(p);
    if (i % 3 == 0) {
      go->AddComponent<SphereCollider>()->radius = 0.3f + float(i % 5) * 0.2f;
    } else if (i % 3 == 1) {
      go->transform()->SetRotation(EulerToQuat({0, float(i * 13 % 90), i % 2 ? 10.0f : 0.0f}));
      go->AddComponent<BoxCollider>()->size = {0.8f + float(i % 4) * 0.3f, 1, 0.8f};
    } else {
      auto* c = go->AddComponent<CapsuleCollider>();
      c->radius = 0.3f;
      c->height = 2.0f;
      c->direction = i % 3;
    }
  }
  engine.Step();
  std::vector<Vec3> centres;
  for (int i = 0; i < 400; ++i) {
    const float a = float(i) * 2.39996f, r = 0.3f * std::sqrt(float(i + 1));
    centres.emplace_back(r * std::cos(a) + 0.37f, 0.0f, r * std::sin(a) - 0.21f);
  }
  auto crowd = std::make_unique<CrowdOverlap>();
  for (float radius : {0.1f, 1.5f, 7.0f, 25.0f, 40.0f}) {
    ASSERT_TRUE(crowd->Ask(PhysicsWorld::Get(), centres, radius, 1 << kLayer, QueryTriggerInteraction::Collide));
    ExpectSameAsEachQuery(*crowd, centres, radius, 1 << kLayer);
  }
  // Every question around centres sorted once, all asked before any answer is read: each answer
  // is still its own.
  CrowdTiles tiles;
  ASSERT_TRUE(tiles.Bin(centres));
  const std::vector<float> radii = {40.0f, 0.1f, 7.0f, 1.5f, 25.0f};
  std::vector<std::unique_ptr<CrowdOverlap>> answers;
  for (float radius : radii) {
    answers.push_back(std::make_unique<CrowdOverlap>());
    ASSERT_TRUE(answers.back()->Ask(PhysicsWorld::Get(), tiles, radius, 1 << kLayer, QueryTriggerInteraction::Collide));
  }
  for (size_t i = 0; i < radii.size(); ++i) ExpectSameAsEachQuery(*answers[i], centres, radii[i], 1 << kLayer);
  // Asked for the first few hits only: once that many candidates reach every centre the rest is
  // left undecided, and each centre's first hits are still its own query's.
  for (size_t keep : {size_t(1), size_t(5), size_t(30), size_t(1000)}) {
    ASSERT_TRUE(crowd->Ask(PhysicsWorld::Get(), tiles, 40.0f, 1 << kLayer, QueryTriggerInteraction::Collide, keep));
    std::vector<Ref<Collider>> own(keep);
    int everyone = 0;  // decided candidates every centre's query finds
    for (int i = 0; i < crowd->decided(); ++i) {
      bool all = true;
      for (size_t k = 0; k < centres.size() && all; ++k) {
        const uint64_t bit = uint64_t(1) << (i % 64);
        all = ((crowd->common()[i / 64] | crowd->row(k)[i / 64]) & bit) != 0;
      }
      everyone += all;
    }
    if (keep == 1000) {
      EXPECT_EQ(crowd->decided(), crowd->candidates());
    } else {
      EXPECT_LT(crowd->decided(), crowd->candidates()) << keep;
      EXPECT_GE(everyone, int(keep));
    }
    for (size_t k = 0; k < centres.size(); ++k) {
      const int n = Physics::OverlapSphereNonAlloc(centres[k], 40.0f, own, 1 << kLayer);
      std::vector<Collider*> expected, got;
      for (int i = 0; i < n; ++i) expected.push_back(own[size_t(i)].get());
      crowd->ForEachHit(k, [&](int i) {
        if (got.size() < keep) got.push_back(crowd->candidate(i).get());
      });
      ASSERT_EQ(got, expected) << "centre " << k << " keep " << keep;
    }
  }
  // The same question again keeps the candidate list's version; a moved crowd that reaches other
  // candidates gets a new one.
  const uint64_t version = crowd->listVersion();
  ASSERT_TRUE(crowd->Ask(PhysicsWorld::Get(), centres, 40.0f, 1 << kLayer, QueryTriggerInteraction::Collide));
  EXPECT_EQ(crowd->listVersion(), version);
  for (Vec3& c : centres) c.z += 30.0f;
  ASSERT_TRUE(crowd->Ask(PhysicsWorld::Get(), centres, 40.0f, 1 << kLayer, QueryTriggerInteraction::Collide));
  EXPECT_NE(crowd->listVersion(), version);
  ExpectSameAsEachQuery(*crowd, centres, 40.0f, 1 << kLayer);
}

TEST_F(CrowdOverlapTest, AQuestionItCannotAnswerIsLeftToTheCentresOwnQueries) {
  Sphere("a", {0, 0, 0});
  engine.Step();
  auto crowd = std::make_unique<CrowdOverlap>();
  const std::vector<Vec3> fine = {{0, 0, 0}, {1, 0, 0}};
  const std::vector<Vec3> notFinite = {{0, 0, 0}, {NAN, 0, 0}};
  EXPECT_FALSE(crowd->Ask(PhysicsWorld::Get(), notFinite, 1.0f, kAllLayers, QueryTriggerInteraction::Collide));
  EXPECT_FALSE(crowd->answered());
  EXPECT_FALSE(crowd->Ask(PhysicsWorld::Get(), fine, -1.0f, kAllLayers, QueryTriggerInteraction::Collide));
  EXPECT_FALSE(crowd->Ask(PhysicsWorld::Get(), fine, INFINITY, kAllLayers, QueryTriggerInteraction::Collide));
  EXPECT_FALSE(crowd->Ask(PhysicsWorld::Get(), std::vector<Vec3>{}, 1.0f, kAllLayers, QueryTriggerInteraction::Collide));
  CrowdTiles tiles;
  EXPECT_FALSE(crowd->Ask(PhysicsWorld::Get(), tiles, 1.0f, kAllLayers, QueryTriggerInteraction::Collide));
  EXPECT_FALSE(tiles.Bin(notFinite));
  EXPECT_FALSE(crowd->Ask(PhysicsWorld::Get(), tiles, 1.0f, kAllLayers, QueryTriggerInteraction::Collide));
  ASSERT_TRUE(tiles.Bin(fine));
  EXPECT_FALSE(tiles.Bin(std::vector<Vec3>{}));  // sorting nothing leaves no tiles of the last crowd
  EXPECT_FALSE(crowd->Ask(PhysicsWorld::Get(), tiles, 1.0f, kAllLayers, QueryTriggerInteraction::Collide));
  ASSERT_TRUE(crowd->Ask(PhysicsWorld::Get(), fine, 1.0f, kAllLayers, QueryTriggerInteraction::Collide));
  ExpectSameAsEachQuery(*crowd, fine, 1.0f, kAllLayers);
  // Past the candidates it holds, the crowd gives no answer rather than a short one.
  for (int i = 0; i < CrowdOverlap::kMaxCandidates; ++i) Sphere("s" + std::to_string(i), {float(i % 40), 0, float(i / 40)}, 0.1f);
  engine.Step();
  EXPECT_FALSE(crowd->Ask(PhysicsWorld::Get(), fine, 100.0f, kAllLayers, QueryTriggerInteraction::Collide));
}

}  // namespace
