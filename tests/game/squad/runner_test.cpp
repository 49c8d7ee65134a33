// A runner's contact checks, deaths, the last-runner game over, the key and the enemy scan, and
// the squad colour.
#include "game/flow/game_events.h"
#include "game/squad/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "game/flow/ui_manager.h"
#include "game/squad/squad_formation.h"
#include "game/squad/squad_shared.h"
#include "game/squad/squad_events.h"
#include "support/squad_fixture.h"

using Corvane::UIManager;
using namespace squadtest;

namespace {

// Counts game-over requests and sounds; the scene's squad stands still (menu state) unless a test
// enters GAME.
struct RunnerScene : SquadScene {
  int gameovers = 0;
  std::vector<std::string> sounds;
  int keys = 0;
  int gates = 0;
  explicit RunnerScene(uint64_t seed = 1) : SquadScene(seed) {
    UIManager::setGameoverDelegate.Add([this] { ++gameovers; });
    On<PlaySound>([this](PlaySound& e) { sounds.emplace_back(e.name); });
    On<KeyCollected>([this](KeyCollected&) { ++keys; });
    On<OpenFortressGates>([this](OpenFortressGates&) { ++gates; });
  }
  // A squad of `count` runners that ran into the game for 30 frames and now holds still (paused),
  // its spiral settled: the runners keep their places while a test moves things around them.
  void SettledSquad(int count) {
    AddRunners(count);
    EnterGame();
    Step(30);
    UIManager::gameState = UIManager::GameState::PAUSE;
    Step();
  }
  // A runner standing at a world x (the squad root stays at the origin).
  Runner* Place(int i, tv::Vec3 p) {
    Runner* r = RunnerAt(i);
    r->transform()->SetPosition(p);
    return r;
  }
};

TEST(Runner, ObstacleExplodesTheRunnerOutOfTheSquad) {
  RunnerScene s;
  s.AddRunners(3);
  s.Step();
  tv::Ref<tv::GameObject> victim(s.RunnerAt(0)->gameObject());
  Runner* r = s.Place(0, {20, 0, 0});
  s.AddBox("Saw", kObstacle, {20, 0, 0}, {1, 1, 1});
  s.Step();
  EXPECT_TRUE(r->isDead);
  EXPECT_TRUE(Runner::isRunnerDestroyed);
  EXPECT_EQ(s.RunnerCount(), 2);
  EXPECT_EQ(r->transform()->parent(), nullptr);
  EXPECT_EQ(r->transform()->position(), tv::Vec3(20, 0, 0));  // stays where it died
  EXPECT_FALSE(r->collider->enabled());
  EXPECT_FALSE(r->renderer->enabled());
  EXPECT_TRUE(r->explodeParticles->isPlaying());
  EXPECT_EQ(s.sounds, std::vector<std::string>{"RunnerDead"});
  EXPECT_EQ(s.gameovers, 0);
  s.Step(60);
  EXPECT_EQ(s.sounds.size(), 1u);  // one death sound per runner
  EXPECT_TRUE(victim);
  s.Step(125);  // gone 3 s after the explosion
  EXPECT_FALSE(victim);
}

TEST(Runner, HoleDropsTheRunnerAndRemovesItASecondLater) {
  RunnerScene s;
  s.AddRunners(2);
  s.Step();
  tv::Ref<tv::GameObject> victim(s.RunnerAt(1)->gameObject());
  Runner* r = s.Place(1, {20, 0, 0});
  s.AddBox("Hole", kHole, {20, 0, 0}, {3, 0.6f, 5});
  s.Step();
  EXPECT_TRUE(r->isDead);
  EXPECT_TRUE(Runner::isRunnerDestroyed);
  EXPECT_EQ(s.RunnerCount(), 1);
  EXPECT_TRUE(s.sounds.empty());  // a fall makes no sound
  s.Step(30);
  EXPECT_LT(r->transform()->localPosition().y, -1.0f);
  s.Step(35);
  EXPECT_FALSE(victim);
}

TEST(Runner, AFallingRunnerOverItsHoleDoesNotLoseTheLevelForTheSurvivor) {
  RunnerScene s;
  s.AddRunners(2);
  s.Step();
  s.Place(1, {20, 0, 0});
  s.AddBox("Hole", kHole, {20, -2, 0}, {3, 6, 5});  // deep: the runner stays inside while it sinks
  s.Step(50);
  EXPECT_EQ(s.RunnerCount(), 1);
  EXPECT_EQ(s.gameovers, 0);
}

struct LastRunnerCase {
  const char* name;
  int layer;  // kObstacle or kHole, or -1 for an enemy clash
};

class LastRunner : public ::testing::TestWithParam<LastRunnerCase> {};

TEST_P(LastRunner, DeclaresTheGameOverOnceAndOnlyForTheLast) {
  RunnerScene s;
  s.AddRunners(2);
  s.Step();
  auto kill = [&](int i) {
    if (GetParam().layer < 0) {
      s.RunnerAt(i)->Explode(true);
    } else {
      s.Place(i, {20.0f + 10 * i, 0, 0});
      s.AddBox("Hazard", GetParam().layer, {20.0f + 10 * i, 0, 0}, {1, 1, 1});
      s.Step();
    }
  };
  kill(1);
  EXPECT_EQ(s.gameovers, 0);
  EXPECT_EQ(s.RunnerCount(), 1);
  kill(0);
  s.Step(10);
  EXPECT_EQ(s.gameovers, 1);
  EXPECT_EQ(s.RunnerCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Deaths, LastRunner,
                         ::testing::Values(LastRunnerCase{"Obstacle", kObstacle}, LastRunnerCase{"Hole", kHole},
                                           LastRunnerCase{"Enemy", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Runner, ShieldCarriesRunnersOverHazardsButKeysAndScansStillWork) {
  RunnerScene s;
  s.AddRunners(1);
  s.Step();
  Runner::isShieldOn = true;
  Runner* r = s.Place(0, {20, 0, 0});
  s.AddBox("Saw", kObstacle, {20, 0, 0}, {1, 1, 1});
  s.AddBox("Hole", kHole, {20, 0, 0}, {1, 1, 1});
  s.AddBox("Gate", kGate, {20, 0, 0}, {1, 1, 1});
  tv::Ref<tv::GameObject> key(s.AddSphere("Key", kKey, {21, 0, 0}, 0.5f));
  s.AddSphere("Enemy", kEnemy, {20, 0, 30}, 0.5f);
  s.Step(3);
  EXPECT_FALSE(r->isDead);
  EXPECT_EQ(s.gates, 0);
  EXPECT_EQ(s.keys, 1);
  EXPECT_FALSE(key);
  EXPECT_EQ(SquadShared::arrowTargets.size(), 1u);
  Runner::isShieldOn = false;
  s.Step();
  EXPECT_TRUE(r->isDead);
}

// A runner that dies on a saw or in a hole still runs the rest of that frame's checks: the key it
// touches counts, the gate opens, the enemies in reach are listed. It dies only once.
class DyingRunner : public ::testing::TestWithParam<LastRunnerCase> {};

TEST_P(DyingRunner, FinishesTheFramesChecksAndDiesOnce) {
  RunnerScene s;
  s.AddRunners(3);
  s.Step();
  Runner* r = s.Place(0, {20, 0, 0});
  s.AddBox("Death", GetParam().layer, {20, 0, 0}, {1, 1, 1});
  // A hole under the saw as well: the exploded runner does not also fall.
  if (GetParam().layer == kObstacle) s.AddBox("Hole", kHole, {20, 0, 0}, {1, 1, 1});
  tv::Ref<tv::GameObject> key(s.AddSphere("Key", kKey, {21, 0, 0}, 0.5f));
  s.AddBox("Gate", kGate, {20, 0, 0}, {1, 1, 1});
  tv::GameObject* enemy = s.AddSphere("Enemy", kEnemy, {20, 0, 30}, 0.5f);
  s.Step();
  EXPECT_TRUE(r->isDead);
  EXPECT_EQ(s.RunnerCount(), 2);
  EXPECT_EQ(s.keys, 1);
  EXPECT_TRUE(Runner::isKeyCollected);
  EXPECT_EQ(s.gates, 1);
  ASSERT_EQ(SquadShared::arrowTargets.size(), 1u);
  EXPECT_EQ(SquadShared::arrowTargets[0]->gameObject(), enemy);
  s.Step(20);
  EXPECT_FALSE(key);
  EXPECT_EQ(s.gates, 1);  // nothing more from the dead runner
  if (GetParam().layer == kObstacle) {
    EXPECT_FLOAT_EQ(r->transform()->position().y, 0);  // no sink
  }
  EXPECT_EQ(s.gameovers, 0);
}

INSTANTIATE_TEST_SUITE_P(Deaths, DyingRunner,
                         ::testing::Values(LastRunnerCase{"Obstacle", kObstacle}, LastRunnerCase{"Hole", kHole}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Runner, GateTriggerOpensTheFortressGates) {
  RunnerScene s;
  s.AddRunners(1);
  s.Step();
  s.Place(0, {20, 0, 0});
  s.AddBox("Gate", kGate, {20, 0, 0}, {1, 1, 1});
  s.Step(3);
  EXPECT_GE(s.gates, 1);  // the fortress itself opens once
}

TEST(Runner, TwoRunnersOnTheKeyInOneFrameCountOneKey) {
  RunnerScene s;
  s.AddRunners(2);
  s.Step();
  s.Place(0, {20, 0, 0});
  s.Place(1, {20.5f, 0, 0});
  tv::Ref<tv::GameObject> key(s.AddSphere("Key", kKey, {20.2f, 0, 0}, 0.5f));
  s.Step();
  EXPECT_EQ(s.keys, 1);
  EXPECT_TRUE(Runner::isKeyCollected);
  s.Step();
  EXPECT_FALSE(key);
  // A second key in the same level counts for nothing.
  s.AddSphere("Key2", kKey, {20.2f, 0, 0}, 0.5f);
  s.Step(2);
  EXPECT_EQ(s.keys, 1);
}

TEST(Runner, EnemyScanListsEachEnemyOnceAndRearmsTheSplash) {
  RunnerScene s;
  s.AddRunners(3);
  s.Step();
  tv::GameObject* a = s.AddSphere("EnemyA", kEnemy, {0, 0, 30}, 0.5f);
  s.Step();
  auto& targets = SquadShared::arrowTargets;
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0]->gameObject(), a);
  SquadShared::splashParticlesPlayed = true;
  s.Step(3);
  EXPECT_EQ(targets.size(), 1u);
  EXPECT_TRUE(SquadShared::splashParticlesPlayed);  // nothing new: the splash stays spent
  s.AddSphere("EnemyB", kEnemy, {2, 0, 35}, 0.5f);
  s.Step();
  EXPECT_EQ(targets.size(), 2u);
  EXPECT_FALSE(SquadShared::splashParticlesPlayed);
  // A listed enemy that dies is skipped by later scans, not listed again.
  tv::Destroy(a);
  s.Step(2);
  EXPECT_EQ(targets.size(), 2u);
}

TEST(Runner, EnemyClashBurstsRedOrInTheSquadColourObstacleKeepsTheSquadColour) {
  std::set<std::pair<float, float>> seen;
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    RunnerScene s(seed);
    s.AddRunners(2);
    s.Step();
    Runner* r = s.RunnerAt(0);
    r->Explode(true);
    const tv::Color c = r->explodeParticles->startColor;
    seen.insert({c.x, c.y});
    auto* child = r->explodeParticles->transform()->GetChild(0)->gameObject()->GetComponent<tv::ParticleSystem>();
    EXPECT_EQ(child->startColor, c);
    // The last particle material is never drawn.
    auto* pr = child->gameObject()->GetComponent<tv::ParticleSystemRenderer>();
    ASSERT_TRUE(pr->sharedMaterial);
    EXPECT_NE(pr->sharedMaterial->name, "Never");
  }
  const tv::Color red(1.0f, 5 / 255.0f, 0, 1);
  EXPECT_EQ(seen, (std::set<std::pair<float, float>>{{red.x, red.y}, {kSquadColor.x, kSquadColor.y}}));

  RunnerScene s;
  s.AddRunners(2);
  s.Step();
  Runner* r = s.Place(0, {20, 0, 0});
  s.AddBox("Saw", kObstacle, {20, 0, 0}, {1, 1, 1});
  s.Step();
  ASSERT_TRUE(r->isDead);
  EXPECT_EQ(r->explodeParticles->startColor, kSquadColor);
}

TEST(Runner, SquadColourRecoloursTheTemplateAndTheLiveRunners) {
  RunnerScene s;
  s.AddRunners(2);
  Runner* prefab = s.formation->runnerPrefab.get();
  const std::string before = prefab->renderer->sharedMaterial->mainTexture;
  for (int bad : {0, 9, -1}) {
    prefab->ColorChangeRunner(bad);
    EXPECT_EQ(prefab->renderer->sharedMaterial->mainTexture, before);
    EXPECT_EQ(prefab->explodeParticles->startColor, kSquadColor);
  }
  prefab->ColorChangeRunner(3);
  const tv::Color pink(220 / 255.0f, 71 / 255.0f, 121 / 255.0f, 1);
  EXPECT_EQ(prefab->renderer->sharedMaterial->mainTexture, "runner_3");
  EXPECT_EQ(prefab->explodeParticles->startColor, pink);
  // Copies share the material, live runners take the explosion colour, later copies follow.
  EXPECT_EQ(s.RunnerAt(0)->renderer->sharedMaterial->mainTexture, "runner_3");
  EXPECT_EQ(s.RunnerAt(1)->explodeParticles->startColor, pink);
  EXPECT_EQ(s.RunnerAt(1)->explodeParticles2->startColor, pink);
  s.AddRunners(1);
  EXPECT_EQ(s.RunnerAt(2)->explodeParticles->startColor, pink);
}

}  // namespace

namespace {

TEST(Runner, SharedEnemyScanFindsWhatAQueryOfItsOwnWould) {
  RunnerScene s;
  s.AddRunners(40);
  s.EnterGame();
  s.Step(30);  // spread into the spiral
  // Enemies on a ring around the edge of reach, some in, some out, for the runners on either side.
  for (int i = 0; i < 60; ++i) {
    const float a = float(i) * 0.7f, d = 37.0f + float(i % 7);
    s.AddSphere("Enemy", kEnemy, {std::cos(a) * d, 0.5f, std::sin(a) * d}, 0.4f);
  }
  s.Step();
  Corvane::UIManager::gameState = Corvane::UIManager::GameState::PAUSE;  // hold still
  s.Step();
  int differing = 0, found = 0;
  for (int i = 0; i < s.RunnerCount(); ++i) {
    Runner* r = s.RunnerAt(i);
    const tv::Vec3 p = r->transform()->position();
    std::array<tv::Ref<tv::Collider>, 100> direct{};
    const int n = tv::Physics::OverlapSphereNonAlloc(p, 40.0f, direct, Mask(kEnemy));
    const int m = r->ScanEnemies(p);
    found += m;
    differing += n != m;
    for (int k = 0; k < std::min(n, m); ++k) differing += !(direct[size_t(k)] == r->collidedObjEnemy[size_t(k)]);
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(found, 0);
  // A runner away from its squad still gets its own answer.
  Runner* stray = s.Place(0, {0, 0, 80});
  std::array<tv::Ref<tv::Collider>, 100> direct{};
  EXPECT_EQ(stray->ScanEnemies({0, 0, 80}), tv::Physics::OverlapSphereNonAlloc({0, 0, 80}, 40.0f, direct, Mask(kEnemy)));
}

}  // namespace

namespace {

TEST(Runner, EnemiesWhoseGroupIsOnItsWayOutAreNotScannedLikeAQueryWouldNot) {
  RunnerScene s;
  s.AddRunners(4);
  s.EnterGame();
  s.Step(10);
  tv::GameObject* group = tv::GameObject::Create("Group");
  for (int i = 0; i < 3; ++i) {
    tv::GameObject* e = s.AddSphere("Enemy", kEnemy, {float(i), 0.5f, 20}, 0.4f);
    e->transform()->SetParent(group->transform(), true);
  }
  s.AddSphere("Loner", kEnemy, {-3, 0.5f, 25}, 0.4f);
  Corvane::UIManager::gameState = Corvane::UIManager::GameState::PAUSE;  // hold still
  s.Step();
  // The first scan of this frame has gathered all four; the group is destroyed before the next
  // runner scans in the same frame.
  Runner* first = s.RunnerAt(0);
  ASSERT_EQ(first->ScanEnemies(first->transform()->position()), 4);
  tv::Destroy(group);
  Runner* next = s.RunnerAt(1);
  const tv::Vec3 p = next->transform()->position();
  std::array<tv::Ref<tv::Collider>, 100> direct{};
  const int n = tv::Physics::OverlapSphereNonAlloc(p, 40.0f, direct, Mask(kEnemy));
  EXPECT_EQ(n, 1);
  ASSERT_EQ(next->ScanEnemies(p), n);
  EXPECT_EQ(next->collidedObjEnemy[0], direct[0]);
}

TEST(Runner, AFreshEngineScansAfreshFromItsFirstFrame) {
  // Two scenes one after the other, the first without enemies: the second one's first scan happens
  // on the same frame number, with its runners' parent often at the same address.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    RunnerScene s;
    s.AddRunners(3);
    if (round == 1) s.AddSphere("Enemy", kEnemy, {0, 0.5f, 20}, 0.4f);
    s.Step();
    EXPECT_EQ(SquadShared::arrowTargets.size(), size_t(round));
  }
}

}  // namespace

namespace {

// The runners of a squad take their enemy finds from answers worked out once for the crowd; each
// runner must still end a frame with exactly what a query of its own finds, and the target list
// must grow in the order runner-by-runner queries would grow it. Enemies on a ring at the edge of
// reach (spheres and turned boxes) make the finds differ from runner to runner.
TEST(Runner, CrowdScanGivesEachRunnerWhatItsOwnQueryWould) {
  RunnerScene s;
  s.AddRunners(60);
  s.EnterGame();
  s.Step(30);  // spread into the spiral
  Corvane::UIManager::gameState = Corvane::UIManager::GameState::PAUSE;  // hold still
  s.Step();
  for (int i = 0; i < 90; ++i) {
    const float a = float(i) * 0.7f, d = 36.0f + float(i % 9);
    const tv::Vec3 at{std::cos(a) * d, 0.5f, std::sin(a) * d};
    if (i % 3 == 0) {
      tv::GameObject* box = s.AddBox("EnemyBox", kEnemy, at, {0.8f, 1, 0.8f});
      box->transform()->SetLocalEulerAngles({0, float(i) * 17.0f, 0});
    } else {
      s.AddSphere("Enemy", kEnemy, at, 0.4f);
    }
  }
  SquadShared::arrowTargets.clear();
  s.Step();
  std::vector<tv::Handle> expected;
  std::set<int> counts;
  for (int i = 0; i < s.RunnerCount(); ++i) {
    Runner* r = s.RunnerAt(i);
    std::array<tv::Ref<tv::Collider>, 100> direct{};
    const int n = tv::Physics::OverlapSphereNonAlloc(r->transform()->position(), 40.0f, direct, Mask(kEnemy));
    ASSERT_EQ(r->collidenoEnemy, n) << "runner " << i;
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(r->collidedObjEnemy[size_t(k)], direct[size_t(k)]) << "runner " << i << " slot " << k;
      if (std::find(expected.begin(), expected.end(), direct[size_t(k)].handle()) == expected.end())
        expected.push_back(direct[size_t(k)].handle());
    }
    counts.insert(n);
  }
  EXPECT_GT(counts.size(), 3u);  // the edge splits the crowd
  std::vector<tv::Handle> listed;
  for (const auto& t : SquadShared::arrowTargets) listed.push_back(t.handle());
  EXPECT_EQ(listed, expected);
  // A later frame with nothing changed lists nothing more; one after the list was cleared lists
  // the same enemies again, in the same order.
  s.Step();
  EXPECT_EQ(SquadShared::arrowTargets.size(), expected.size());
  SquadShared::arrowTargets.clear();
  s.Step();
  listed.clear();
  for (const auto& t : SquadShared::arrowTargets) listed.push_back(t.handle());
  EXPECT_EQ(listed, expected);
}

// Over frames of enemies moving in and out of reach (more than a buffer's worth at times, fewer at
// others, and some beyond the whole crowd's reach so the candidates change), every slot of every
// runner's buffer holds what its own queries, frame after frame, would have left there: the hits
// in the first slots, earlier finds past them; a runner that checked nothing for a while still
// holds its last finds. The target list grows as the whole pass over those
// slots grows it, and a runner's copy holds the same slots.
TEST(Runner, EnemySlotsHoldWhatTheRunnersOwnQueriesLeaveInThem) {
  RunnerScene s;
  s.SettledSquad(40);
  SquadShared::arrowTargets.clear();
  std::vector<tv::GameObject*> moving;
  for (int i = 0; i < 60; ++i) s.AddSphere("Near", kEnemy, {float(i % 10) - 5, 0.5f, 10.0f + float(i / 10)}, 0.3f);
  for (int i = 0; i < 120; ++i) moving.push_back(s.AddSphere("Ring", kEnemy, {0, 0.5f, 200}, 0.3f));
  const int runners = s.RunnerCount();
  std::vector<Runner*> rs;
  for (int i = 0; i < runners; ++i) rs.push_back(s.RunnerAt(i));
  std::vector<std::array<tv::Ref<tv::Collider>, 100>> expected(static_cast<size_t>(runners));
  for (int i = 0; i < runners; ++i)
    for (size_t k = 0; k < 100; ++k) expected[size_t(i)][k] = rs[size_t(i)]->collidedObjEnemy[k];
  std::vector<tv::Handle> listed;
  std::set<int> counts;
  for (int frame = 0; frame < 24; ++frame) {
    SCOPED_TRACE(frame);
    for (size_t i = 0; i < moving.size(); ++i) {
      const float a = float(i) * 0.37f;
      const float d = 41.0f + 9.0f * std::sin(float(frame) * 0.8f + float(i) * 0.02f) + (frame % 5 == 4 ? 30.0f : 0.0f);
      moving[i]->transform()->SetPosition({std::cos(a) * d, 0.5f, std::sin(a) * d});
    }
    // One runner sits out a few frames (its collider off: it checks nothing) while the candidates
    // change, and comes back to what its buffer held.
    rs[5]->collider->SetEnabled(frame < 8 || frame >= 17);
    s.Step();
    for (int i = 0; i < runners; ++i) {
      Runner* r = rs[size_t(i)];
      auto& want = expected[size_t(i)];
      if (!r->collider->enabled()) {
        for (size_t k = 0; k < 100; ++k) ASSERT_EQ(r->collidedObjEnemy[k], want[k]) << "runner " << i << " slot " << k;
        continue;
      }
      const int n = tv::Physics::OverlapSphereNonAlloc(r->transform()->position(), 40.0f, want, Mask(kEnemy));
      ASSERT_EQ(r->collidenoEnemy, n) << "runner " << i;
      counts.insert(n);
      for (size_t k = 0; k < 100; ++k) ASSERT_EQ(r->collidedObjEnemy[k], want[k]) << "runner " << i << " slot " << k;
      if (n >= 1)
        for (const tv::Ref<tv::Collider>& slot : want)
          if (slot && std::find(listed.begin(), listed.end(), slot.handle()) == listed.end())
            listed.push_back(slot.handle());
    }
    std::vector<tv::Handle> got;
    for (const auto& t : SquadShared::arrowTargets) got.push_back(t.handle());
    ASSERT_EQ(got, listed);
  }
  EXPECT_TRUE(counts.count(100));  // the buffer full
  EXPECT_LT(*counts.begin(), 90);  // and far from it
  Runner* copy = tv::Instantiate(rs[7]->gameObject())->GetComponent<Runner>();
  for (size_t k = 0; k < 100; ++k) EXPECT_EQ(copy->collidedObjEnemy[k], rs[7]->collidedObjEnemy[k]) << k;
}

// An enemy creeping in towards a still squad is a candidate of the crowd's table a few frames
// before any runner reaches it: the rows change while the table stays the same, and the first
// runners to reach it list it in that frame (their rows' other hits were listed frames before).
TEST(Runner, AnEnemyReachedUnderTheSameCandidatesIsListedInTheFrameItIsReached) {
  RunnerScene s;
  s.SettledSquad(40);
  const int runners = s.RunnerCount();
  tv::Vec3 centre{0};
  for (int i = 0; i < runners; ++i) centre += s.RunnerAt(i)->transform()->position();
  centre /= float(runners);
  s.AddSphere("Near", kEnemy, centre + tv::Vec3{0, 0, 5}, 0.3f);  // every runner lists it at once
  int reachedAfterAnUnhitFrame = 0;
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    SquadShared::arrowTargets.clear();
    const float a = 0.4f + float(k) * 1.05f;
    tv::GameObject* e = s.AddSphere("Creeper", kEnemy, centre + tv::Vec3{std::cos(a) * 46, 0, std::sin(a) * 46}, 0.3f);
    bool reached = false, unhitBefore = false;
    for (float d = 46; d > 36 && !reached; d -= 0.02f) {
      e->transform()->SetPosition(centre + tv::Vec3{std::cos(a) * d, 0, std::sin(a) * d});
      s.Step();
      const tv::Collider* col = e->GetComponent<tv::Collider>();
      for (int i = 0; i < runners && !reached; ++i) {
        std::array<tv::Ref<tv::Collider>, 100> direct{};
        const int n = tv::Physics::OverlapSphereNonAlloc(s.RunnerAt(i)->transform()->position(), 40.0f, direct, Mask(kEnemy));
        reached = std::any_of(direct.begin(), direct.begin() + n, [&](const auto& r) { return r.get() == col; });
      }
      const bool listed = std::any_of(SquadShared::arrowTargets.begin(), SquadShared::arrowTargets.end(),
                                      [&](const auto& r) { return r.get() == col; });
      ASSERT_EQ(listed, reached) << "at " << d;
      if (reached && unhitBefore) ++reachedAfterAnUnhitFrame;
      unhitBefore = true;
    }
    ASSERT_TRUE(reached);
    tv::DestroyImmediate(e);
  }
  EXPECT_GT(reachedAfterAnUnhitFrame, 0);
}

// A runner's own scan finds trigger enemies whatever the global query setting says (it asks with
// triggers included); the crowd's answers must find them too.
TEST(Runner, CrowdScanFindsTriggerEnemiesAsTheRunnersOwnQuery) {
  RunnerScene s;
  s.AddRunners(30);
  s.EnterGame();
  s.Step(30);
  Corvane::UIManager::gameState = Corvane::UIManager::GameState::PAUSE;
  for (int i = 0; i < 20; ++i) {
    tv::GameObject* e = s.AddSphere("Enemy", kEnemy, {float(i % 5) * 2 - 4, 0.5f, 20.0f + float(i / 5) * 6}, 0.4f);
    e->GetComponent<tv::Collider>()->isTrigger = true;
  }
  tv::Physics::queriesHitTriggers = false;
  s.Step();
  for (int i = 0; i < s.RunnerCount(); ++i) {
    Runner* r = s.RunnerAt(i);
    std::array<tv::Ref<tv::Collider>, 100> direct{};
    const int n = tv::Physics::OverlapSphereNonAlloc(r->transform()->position(), 40.0f, direct, Mask(kEnemy));
    EXPECT_GT(n, 0);
    EXPECT_EQ(r->collidenoEnemy, n) << "runner " << i;
  }
  tv::Physics::ResetSettings();
}

}  // namespace

namespace {

// With gate triggers within the crowd's reach (more on one runner than its buffer holds, some on
// single runners, some moving from runner to runner, some triggers and some not), every runner's
// gate check leaves in its buffer what its own query, frame after frame, would have left there.
TEST(Runner, GateChecksFindWhatTheRunnersOwnQueriesFind) {
  RunnerScene s;
  s.SettledSquad(40);
  const int runners = s.RunnerCount();
  std::vector<Runner*> rs;
  for (int i = 0; i < runners; ++i) rs.push_back(s.RunnerAt(i));
  for (int i = 0; i < 12; ++i) s.AddBox("Pile", kGate, rs[0]->transform()->position(), {0.3f, 0.3f, 0.3f});
  std::vector<tv::GameObject*> moving;
  for (int i = 0; i < 6; ++i) {
    moving.push_back(s.AddBox("Gate", kGate, {0, 0, 300}, {0.3f, 0.3f, 0.3f}));
    moving.back()->GetComponent<tv::Collider>()->isTrigger = i % 2 == 0;
  }
  std::vector<std::array<tv::Ref<tv::Collider>, 10>> expected(static_cast<size_t>(runners));
  for (int i = 0; i < runners; ++i) expected[size_t(i)] = rs[size_t(i)]->collidedObject;
  std::set<int> counts;
  const int gatesBefore = s.gates;
  int hits = 0;
  for (int frame = 0; frame < 12; ++frame) {
    SCOPED_TRACE(frame);
    for (size_t i = 0; i < moving.size(); ++i) {
      const tv::Vec3 at = rs[(size_t(frame) * 3 + i * 7) % rs.size()]->transform()->position();
      moving[i]->transform()->SetPosition(at + tv::Vec3(0.05f * float(i % 3), 0, 0));
    }
    s.Step();
    for (int i = 0; i < runners; ++i) {
      Runner* r = rs[size_t(i)];
      auto& want = expected[size_t(i)];
      const int n = tv::Physics::OverlapSphereNonAlloc(r->transform()->position(), 0.1f, want, Mask(kGate));
      ASSERT_EQ(r->collideno, n) << "runner " << i;
      counts.insert(n);
      hits += n > 0;
      for (size_t k = 0; k < want.size(); ++k) ASSERT_EQ(r->collidedObject[k], want[k]) << "runner " << i << " slot " << k;
    }
  }
  EXPECT_TRUE(counts.count(10));  // the buffer full
  EXPECT_TRUE(counts.count(0));
  EXPECT_TRUE(counts.count(1) || counts.count(2));
  EXPECT_EQ(s.gates - gatesBefore, hits);
}

}  // namespace
