// The boosters in the world: the homing rocket and the obstacle it breaks, the arrow volley and its
// clean-up, and the tap-fired cannon.

#include <gtest/gtest.h>

#include "game/combat/arrow_launch.h"
#include "game/combat/cannon_shot.h"
#include "game/combat/enemy.h"
#include "game/combat/group_spawner.h"
#include "game/combat/obstacle_break.h"
#include "game/combat/rocket_launch.h"
#include "game/level/level_animations.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "platform/engine/input.h"
#include "platform/physics/rigidbody.h"
#include "support/combat_fixture.h"

using combattest::CombatScene;
using squadtest::kObstacle;

namespace {

// Makes a template for the launchers to copy. A kinematic trigger without gravity reports what it
// touches but is not pushed or pulled by physics, so the launcher alone decides its path. The tag
// is what Tagged counts by; the template itself does not show up in that count.
tv::GameObject* Projectile(const char* name, const char* tag, float radius) {
  tv::GameObject* t = tv::GameObject::CreateTemplate(name);
  t->tag = tag;
  auto* c = t->AddComponent<tv::SphereCollider>();
  c->radius = radius;
  c->isTrigger = true;
  auto* b = t->AddComponent<tv::Rigidbody>();
  b->isKinematic = true;
  b->useGravity = false;
  return t;
}

// A combat scene with both launchers under the squad's root at the same height, 1.5, so launch
// positions and ranges in the tests are measured from the squad at z 0.
struct BoosterScene : CombatScene {
  RocketLaunch* rockets = nullptr;
  BoosterScene() {
    engine->Build([&] {
      tv::GameObject* go = tv::GameObject::Create("RocketLaunch", root->transform());
      go->transform()->SetLocalPosition({0, 1.5f, 0});
      rockets = go->AddComponent<RocketLaunch>();
      rockets->projectile = Projectile("Rocket", "Rocket", 0.45f);
      arrows->transform()->SetParent(root->transform());
      arrows->transform()->SetLocalPosition({0, 1.5f, 0});
      arrows->projectile = Projectile("Arrow", "Arrow", 0.3f);
    });
  }
  // A deadly obstacle a rocket can break; its box collider (and a capsule when asked) on kObstacle.
  ObstacleBreak* AddObstacle(tv::Vec3 at, bool capsule = false) {
    ObstacleBreak* o = nullptr;
    engine->Build([&] {
      tv::GameObject* go = tv::GameObject::Create("Obstacle");
      go->layer = kObstacle;
      go->transform()->SetPosition(at);
      go->AddComponent<tv::BoxCollider>()->size = {2, 2, 1};
      if (capsule) go->AddComponent<tv::CapsuleCollider>()->radius = 0.5f;
      auto* anim = go->AddComponent<LevelAnimations>();
      // Gives the obstacle a running saw movement, so a test can see that breaking it stops the
      // animation.
      anim->ObjectAnimate = LevelAnimations::AnimationObjects::CircleSawMove;
      tv::GameObject* fx = tv::GameObject::Create("Effect", go->transform());
      // Starts hidden; breaking the obstacle is what shows it.
      fx->SetActive(false);
      o = go->AddComponent<ObstacleBreak>();
      o->obstaclEffect = fx;
    });
    return o;
  }
  int Tagged(const char* tag) const {
    int n = 0;
    // Entries that are null are skipped, so only live objects count.
    for (tv::GameObject* g : tv::FindGameObjectsWithTag(tag)) n += g ? 1 : 0;
    return n;
  }
};

TEST(Rocket, HomesOnATargetWithinFiftyAndDisarmsIt) {
  BoosterScene s;
  s.AddRunners(1);
  ObstacleBreak* o = s.AddObstacle({2, 1, 30}, true);
  tv::Ref<ObstacleBreak> ref(o);
  s.Step();
  // The obstacle has put itself on the launcher's list by the end of the first step; the launch
  // depends on that list.
  ASSERT_EQ(s.rockets->rocketTargets.size(), 1u);
  s.rockets->LaunchRocket();
  ASSERT_EQ(s.Tagged("Rocket"), 1);
  // 35 units at 50 per second: well inside a second.
  s.Step(60);
  // The rocket starts 5 behind the launcher, so it covers 35 units to z 30 in 0.7 s, about 42 of
  // the 60 frames.
  EXPECT_EQ(s.Tagged("Rocket"), 0);  // consumed by the obstacle
  EXPECT_TRUE(o->broken);
  EXPECT_TRUE(s.rockets->rocketTargets.empty());
  EXPECT_TRUE(o->obstaclEffect->activeSelf());
  EXPECT_FALSE(o->GetComponent<tv::BoxCollider>()->enabled());
  EXPECT_FALSE(o->GetComponent<tv::CapsuleCollider>()->enabled());
  EXPECT_FALSE(o->GetComponent<LevelAnimations>()->CircleSawMoveSequence.IsActive());

  // A runner standing in the broken obstacle lives.
  Runner* r = s.RunnerAt(0);
  // Points the runner's obstacle check at this very layer, so that its survival comes from the
  // switched-off colliders and not from a check that looks elsewhere.
  r->obstaclesLayer = squadtest::Mask(kObstacle);
  r->transform()->SetPosition({2, 1, 30});
  s.Step(3);
  EXPECT_EQ(s.RunnerCount(), 1);
}

TEST(Rocket, PastFiftyFliesStraightOnAndVanishes) {
  BoosterScene s;
  // At 60 ahead the obstacle is listed but out of homing range, so the rocket must ignore it.
  ObstacleBreak* o = s.AddObstacle({0, 1, 60});
  s.Step();
  s.rockets->LaunchRocket();
  ASSERT_EQ(s.rockets->rockets.size(), 1u);
  tv::Ref<tv::GameObject> rocket = s.rockets->rockets[0];
  EXPECT_NEAR(rocket->transform()->position().z, -5, 50.0f / 60 + 1e-3f);  // made 5 behind, first step taken
  float farthest = 0;
  // From -5 to 50 is 55 units, 1.1 s or about 66 frames; 120 is only a ceiling for a rocket that
  // never vanishes.
  for (int f = 0; f < 120 && rocket; ++f) {
    // Read before each step, because the position can't be asked for once the rocket is gone.
    farthest = rocket->transform()->position().z;
    s.Step();
  }
  EXPECT_FALSE(rocket);
  // The tolerance is one frame of travel, 50 / 60 or about 0.83 units.
  EXPECT_NEAR(farthest, 50, 50.0f / 60 + 1e-3f);  // gone on reaching launcher z + 50
  EXPECT_FALSE(o->broken);
  // Nothing hit the obstacle, so it stays listed for a later rocket.
  EXPECT_EQ(s.rockets->rocketTargets.size(), 1u);
}

TEST(Rocket, DropsTargetsBehindTheSquadAndFiresNothingWithoutTargets) {
  BoosterScene s;
  ObstacleBreak* behind = s.AddObstacle({0, 1, -20});
  ObstacleBreak* ahead = s.AddObstacle({0, 1, 20});
  s.Step();
  // Listing ignores direction; it is the launch that drops the target behind the squad.
  ASSERT_EQ(s.rockets->rocketTargets.size(), 2u);
  s.rockets->LaunchRocket();
  ASSERT_EQ(s.rockets->rocketTargets.size(), 1u);
  EXPECT_EQ(s.rockets->rocketTargets[0].get(), ahead->transform());
  s.Step(60);
  EXPECT_TRUE(ahead->broken);
  EXPECT_FALSE(behind->broken);
  s.rockets->LaunchRocket();  // the list is empty now
  EXPECT_EQ(s.Tagged("Rocket"), 0);
  // Re-enabling a broken obstacle does not list it again.
  ahead->gameObject()->SetActive(false);
  ahead->gameObject()->SetActive(true);
  EXPECT_TRUE(s.rockets->rocketTargets.empty());
}

TEST(Arrows, OneArrowPerSpottedEnemyOrAFanDownTheRoad) {
  BoosterScene s;
  s.Step();
  s.arrows->LaunchArrow();
  // With no enemy spotted, the volley is a fixed fan of 20.
  EXPECT_EQ(s.arrows->arrowsInFlight(), 20);
  for (tv::Ref<tv::GameObject>& a : s.arrows->arrowObjs) {
    // The fan spreads up to 1 to either side and up to half a unit high, measured one frame into
    // the flight.
    const tv::Vec3 p = a->transform()->position();
    EXPECT_GE(p.x, -1);
    EXPECT_LE(p.x, 1);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.y, 0.5f);
    EXPECT_NEAR(p.z, 7, 0.5f + 1e-3f);  // made 7 ahead, first step taken
  }
  // The aim lies at z 50, so 43 units take about 1.43 s, or 86 of the 100 frames.
  s.Step(100);  // 43 units at 30 per second: all gone at the aim's z
  EXPECT_EQ(s.arrows->arrowsInFlight(), 0);

  // Three spotted enemies (one of them already gone) draw three arrows.
  std::vector<tv::Ref<tv::GameObject>> enemies;
  s.engine->Build([&] {
    for (float x : {-2.0f, 0.0f, 2.0f, 3.0f}) {
      tv::GameObject* e = tv::GameObject::Create("Target");
      e->transform()->SetPosition({x, 0, 30});
      // Bare colliders stand in for enemies here: the launcher's shared list holds colliders, and
      // no fight is needed to count arrows.
      ArrowLaunch::enemyObjs.push_back(e->AddComponent<tv::SphereCollider>());
      enemies.push_back(e);
    }
  });
  tv::Destroy(enemies[3].get());
  // Lets the destruction take effect, leaving a dead entry in the list that must not draw an
  // arrow.
  s.Step();
  // Forgets the first volley so the count below covers the new arrows alone.
  s.arrows->arrowObjs.clear();
  s.arrows->LaunchArrow();
  EXPECT_EQ(s.arrows->arrowsInFlight(), 3);
}

TEST(Arrows, AVolleyWipesOutASpottedGroupAndTheCleanUpRestoresTheSpeed) {
  BoosterScene s;
  s.AddRunners(3);
  GroupSpawner* group = s.AddGroup(5, {0, 0, 30}, 4);
  // Turns false when the group object is destroyed, so the test can ask after it safely once the
  // volley has landed.
  tv::Ref<GroupSpawner> ref(group);
  s.Step();
  s.EnterGame();
  s.Step(2);
  ASSERT_EQ(ArrowLaunch::enemyObjs.size(), 5u);  // spotted within 40 units
  s.arrows->LaunchArrow();
  EXPECT_EQ(s.arrows->arrowsInFlight(), 5);
  s.Step(60);
  EXPECT_FALSE(ref);  // the whole group is gone
  EXPECT_EQ(s.arrows->arrowsInFlight(), 0);
  EXPECT_EQ(s.RunnerCount(), 3);
  // Slows the squad by hand so the restored 12 is visible. The clean-up must therefore come after
  // this point, between 60 and 100 frames from the launch.
  s.controller->moveSpeed = 6;
  s.Step(40);
  EXPECT_EQ(s.arrows->pendingCleanUps(), 0);
  // The spotted list is static and shared, so the clean-up has to empty it or the next volley
  // would start from old entries.
  EXPECT_TRUE(ArrowLaunch::enemyObjs.empty());
  EXPECT_FLOAT_EQ(s.controller->moveSpeed, 12);
}

TEST(Cannon, FiresOneBallOnEveryTap) {
  BoosterScene s;
  CannonShot* cannon = nullptr;
  tv::GameObject* ball = tv::GameObject::CreateTemplate("Ball");
  ball->AddComponent<tv::Rigidbody>()->useGravity = false;
  s.engine->Build([&] {
    tv::GameObject* go = tv::GameObject::Create("Cannon");
    // The muzzle hangs under the barrel, so a ball's starting point follows the barrel's tilt.
    tv::GameObject* barrel = tv::GameObject::Create("Barrel", go->transform());
    tv::GameObject* muzzle = tv::GameObject::Create("Muzzle", barrel->transform());
    muzzle->transform()->SetLocalPosition({0, 0, 1});
    cannon = go->AddComponent<CannonShot>();
    cannon->bulletPrefab = ball;
    cannon->bulletSpawn = muzzle;
  });
  s.Step(10);
  // The muzzle's parent is the barrel, which has to be pitched to 60 degrees within the first ten
  // frames.
  EXPECT_NEAR(cannon->bulletSpawn->transform()->parent()->eulerAngles().x, 60, 0.01f);
  for (int tap = 0; tap < 3; ++tap) {
    // Press and release at one spot make one tap, and the three steps let it be handled before the
    // next is queued.
    tv::Input::QueuePointerDown({100, 100});
    tv::Input::QueuePointerUp({100, 100});
    s.Step(3);
  }
  EXPECT_EQ(cannon->shots, 3);
}

}  // namespace
