// Door pairs applied to the squad, the end trigger's boss group, the boss area, the finish line and
// the fight animation.
#include "game/flow/game_events.h"
#include "game/squad/squad_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/flow/ui_manager.h"
#include "game/squad/door.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_formation.h"
#include "game/squad/squad_events.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/media/animator.h"
#include "platform/tween/tween.h"
#include "support/squad_fixture.h"

using BT = BonusManager::BonusType;
using Corvane::UIManager;
using namespace squadtest;

namespace {

struct DoorCase {
  const char* name;
  int runners;
  Bonus bonus;
  int after;
};

class DoorPass : public ::testing::TestWithParam<DoorCase> {};

TEST_P(DoorPass, TheTouchedDoorSetsTheCount) {
  const DoorCase& c = GetParam();
  SquadScene s;
  int doorSounds = 0;
  s.On<PlaySound>([&](PlaySound& e) { doorSounds += e.name == "DoorOpen"; });
  s.AddRunners(c.runners);
  // The squad runs down the left half of the road into the left door.
  s.root->transform()->SetPosition({-2.5f, 0, 0});
  Door* door = s.AddDoorPair(6, c.bonus, Bonus(BT::Add, 99));
  s.EnterGame();
  s.Step(60);
  EXPECT_EQ(s.RunnerCount(), c.after);
  EXPECT_EQ(doorSounds, 1);
  for (auto& col : door->doorsColliders) EXPECT_FALSE(col->enabled());
}

INSTANTIATE_TEST_SUITE_P(Bonuses, DoorPass,
                         ::testing::Values(DoorCase{"TimesTwoTriples", 10, {BT::Multiply, 2}, 30},
                                           DoorCase{"TimesFour", 3, {BT::Multiply, 4}, 15},
                                           DoorCase{"Plus", 4, {BT::Add, 15}, 19},
                                           DoorCase{"Minus", 40, {BT::Minus, 25}, 15},
                                           // A "-" door bigger than the squad removes exactly all.
                                           DoorCase{"MinusAll", 10, {BT::Minus, 25}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SquadDetection, ACrowdTouchingBothDoorsTakesTheFirstInPhysicsOrder) {
  SquadScene s;
  s.AddRunners(10);  // radius 0.95 at x = 0: both doors are in reach at once
  s.AddDoorPair(6, Bonus(BT::Add, 5), Bonus(BT::Multiply, 4));  // left door created first
  s.EnterGame();
  s.Step(60);
  EXPECT_EQ(s.RunnerCount(), 15);
}

TEST(Door, RightOfCentreTakesTheRightBonusCentreCountsAsLeft) {
  SquadScene s;
  Door* door = s.AddDoorPair(6, Bonus(BT::Add, 10), Bonus(BT::Multiply, 3));
  s.Step();
  tv::Collider* left = door->doorsColliders[0].get();
  tv::Collider* right = door->doorsColliders[1].get();
  EXPECT_EQ(door->BonusFor(*right).value, 3);
  EXPECT_EQ(door->BonusFor(*left).value, 10);
  right->transform()->SetPosition({0, 1, 6});
  EXPECT_EQ(door->BonusFor(*right).value, 10);
}

TEST(Door, ConsumedOnceAndTheTouchedDoorSinksOnce) {
  SquadScene s;
  Door* door = s.AddDoorPair(6, Bonus(BT::Add, 10), Bonus(BT::Add, 20));
  s.Step();
  tv::Collider* right = door->doorsColliders[1].get();
  const float y = right->transform()->localPosition().y;
  EXPECT_EQ(door->GetRunnersAmountToAdd(right, 5), 20);
  EXPECT_EQ(door->GetRunnersAmountToSubtract(right, 5), (std::pair<bool, int>{false, 0}));
  s.Step(30);
  EXPECT_NEAR(right->transform()->localPosition().y, y - 2.5f, 1e-4);
  EXPECT_NEAR(door->doorsColliders[0]->transform()->localPosition().y, y, 1e-6);
}

TEST(Door, LabelsShowTheBonusesAndRandomPairsDrawFromTheTables) {
  SquadScene s;
  Door* door = s.AddDoorPair(30, Bonus(BT::Minus, 25), Bonus(BT::Multiply, 2));
  door->leftDoorText = tv::GameObject::Create("L")->AddComponent<tv::TextLabel3D>();
  door->rightDoorText = tv::GameObject::Create("R")->AddComponent<tv::TextLabel3D>();
  Door* random = s.AddDoorPair(60, Bonus(BT::Add, 1), Bonus(BT::Add, 1));
  random->randomBonuses = true;
  s.Step();
  EXPECT_EQ(door->leftDoorText->text, "-25");
  EXPECT_EQ(door->rightDoorText->text, "x2");
  EXPECT_NE(random->leftBonus.value, 1);
  EXPECT_NE(random->rightBonus.value, 1);
}

struct BubbleCase {
  const char* name;
  int runners;
  Bonus bonus;
  int after;
  float scale;
};

class ShieldedDoor : public ::testing::TestWithParam<BubbleCase> {};

TEST_P(ShieldedDoor, ResizesTheBubbleToTheNewCount) {
  const BubbleCase& c = GetParam();
  SquadScene s;
  tv::GameObject* bubble = tv::GameObject::Create("Bubble", s.root->transform());
  bubble->transform()->SetLocalScale(tv::Vec3(0.9f));
  s.formation->shieldBubble = bubble;
  s.AddRunners(c.runners);
  s.root->transform()->SetPosition({-2.5f, 0, 0});
  s.AddDoorPair(6, c.bonus, Bonus(BT::Add, 1));
  s.Step();  // level start clears the shield flag
  Runner::isShieldOn = true;
  s.EnterGame();
  s.Step(90);
  ASSERT_EQ(s.RunnerCount(), c.after);
  EXPECT_FLOAT_EQ(bubble->transform()->localScale().x, c.scale);
}

INSTANTIATE_TEST_SUITE_P(Doors, ShieldedDoor,
                         ::testing::Values(BubbleCase{"Grows", 5, {BT::Multiply, 2}, 15, 0.7f},
                                           // The removed runners still count until the frame ends;
                                           // the bubble is sized for the 35 left, not the 60.
                                           BubbleCase{"Shrinks", 60, {BT::Minus, 25}, 35, 0.7f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fortress side, recorded.
struct FortressScene : SquadScene {
  std::vector<int> groups;
  int pauses = 0, hides = 0, shieldTimerHides = 0;
  bool fortress = true;
  FortressScene() {
    On<FortressPresent>([this](FortressPresent& e) { e.present = fortress; });
    // The boss group fights on: the squad's ending waits.
    On<BossListEmpty>([](BossListEmpty& e) { e.empty = false; });
    On<GenerateBossGroup>([this](GenerateBossGroup& e) { groups.push_back(e.size); });
    On<HideBoosterButtons>([this](HideBoosterButtons&) { ++hides; });
    On<HideShieldTimer>([this](HideShieldTimer&) { ++shieldTimerHides; });
    UIManager::onGamePauseSet.Add([this] { ++pauses; });
  }
};

TEST(SquadDetection, EndTriggerCreatesTheBossGroupOnceAndLoosensTheSpiral) {
  FortressScene s;
  s.AddRunners(2);
  tv::GameObject* bubble = tv::GameObject::Create("Bubble", s.root->transform());
  s.formation->shieldBubble = bubble;
  s.root->transform()->SetPosition({3, 0, 0});
  s.AddBox("EndTrigger", kTargetEnd, {0, 1, 6}, {10, 4, 4});
  s.EnterGame();
  s.Step(120);
  // Two runners without a hazard loss meet exactly one boss, however long they stay on the trigger.
  EXPECT_EQ(s.groups, std::vector<int>{1});
  EXPECT_TRUE(s.detection->bossGenerated);
  EXPECT_FLOAT_EQ(s.formation->radiusFactor, 0.5f);
  EXPECT_FLOAT_EQ(s.formation->angleFactor, 0.47f);
  EXPECT_FALSE(bubble->activeSelf());
  EXPECT_EQ(s.shieldTimerHides, 1);
  EXPECT_NEAR(s.root->transform()->position().x, 0.0f, 1e-4);  // slid to the centre in 1 s
}

TEST(SquadDetection, EndTriggerDoesNothingWithoutAFortress) {
  FortressScene s;
  s.fortress = false;
  s.AddRunners(2);
  s.AddBox("EndTrigger", kTargetEnd, {0, 1, 2}, {10, 4, 4});
  s.EnterGame();
  s.Step(30);
  EXPECT_TRUE(s.groups.empty());
  EXPECT_FALSE(s.detection->bossGenerated);
}

TEST(SquadDetection, EmptySquadAtTheEndTriggerDrawsNoBossAndGoesOn) {
  FortressScene s;
  s.AddBox("EndTrigger", kTargetEnd, {0, 1, 2}, {10, 4, 4});
  s.EnterGame();
  s.Step(30);
  EXPECT_EQ(s.groups, std::vector<int>{0});
}

TEST(SquadDetection, BossAreaPausesTheRunOnce) {
  FortressScene s;
  s.AddRunners(3);
  s.AddBox("BossArea", kBoss, {0, 1, 8}, {10, 4, 2});
  s.EnterGame();
  s.Step(120);
  EXPECT_EQ(UIManager::gameState, UIManager::GameState::PAUSE);
  EXPECT_TRUE(SquadFormation::isRunnerPointEnd);
  EXPECT_EQ(s.pauses, 1);
  const float z = s.root->transform()->position().z;
  // Back to GAME while still on the area: no second pause.
  UIManager::gameState = UIManager::GameState::GAME;
  s.controller->moveSpeed = 0;
  s.Step(10);
  EXPECT_EQ(s.pauses, 1);
  EXPECT_NEAR(s.root->transform()->position().z, z, 1e-4);
}

TEST(SquadDetection, FinishLineHidesTheControlsOnEveryFrameOnIt) {
  FortressScene s;
  tv::GameObject* label = tv::GameObject::Create("Label", s.root->transform());
  s.detection->squadAmountText = label;
  s.AddRunners(1);
  s.AddBox("Finish", kFinish, {0, 1, 0}, {10, 2, 1});
  s.EnterGame();
  s.controller->moveSpeed = 0;
  s.Step(5);
  EXPECT_TRUE(SquadDetection::isFinishLineReached);
  EXPECT_FALSE(label->activeSelf());
  EXPECT_EQ(s.hides, 5);
}

TEST(SquadDetection, FightAnimationSwaysEveryRunnerAndPunches) {
  SquadScene s;
  s.AddRunners(4);
  s.Step();
  s.detection->StartFightAnimation();
  s.Step(10);
  int turned = 0;
  for (int i = 0; i < 4; ++i) turned += s.RunnerAt(i)->transform()->rotation() != tv::QuatIdentity();
  EXPECT_GT(turned, 0);
  s.Step(95);  // 1.5 s in: every delayed punch has played
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.RunnerAt(i)->animator->currentState(), "Punchright") << i;
  s.Step(200);  // 3 s of sway, then 1 s back to straight
  for (int i = 0; i < 4; ++i) {
    const tv::Vec3 e = s.RunnerAt(i)->transform()->eulerAngles();
    EXPECT_NEAR(tv::WrapAngle(e.y), 0.0f, 0.01f) << i;
  }
}

// The punches of a fight animation as a routine per runner played them: its delay drawn as it
// starts, right after its sway's yaw; the punch when the wait ends.
tv::Routine PunchAfter(tv::Ref<tv::Animator> anim) {
  co_await tv::WaitSeconds(tv::Random::Range(0.0f, 1.5f));
  if (tv::Animator* a = anim.get()) a->Play("Punchright");
}

// Writes, every frame for `frames` frames, how many states each runner's animator has entered.
tv::Routine LogEntries(std::vector<std::string>* log, std::string name, std::vector<tv::Ref<tv::Animator>> anims,
                       int frames) {
  for (int f = 0; f < frames; ++f) {
    co_await tv::NextFrame();
    std::string line = name + "@" + std::to_string(tv::Time::frameCount()) + ":";
    for (const tv::Ref<tv::Animator>& a : anims) line += " " + std::to_string(a ? a->entryCount() : -1);
    log->push_back(line);
  }
}

// One boss reaching the squad between two loggers: the fight animation, or (the plain way it
// replaced) a routine per runner drawing its delay after its sway's yaw.
void ReachTheSquad(SquadScene& s, std::vector<std::string>* log, const std::vector<tv::Ref<tv::Animator>>& anims,
                   int boss, bool routinePerRunner) {
  tv::Transform* runners = s.runners->transform();
  s.detection->StartRoutine(LogEntries(log, "before" + std::to_string(boss), anims, 120));
  if (routinePerRunner) {
    for (int i = 0; i < runners->childCount(); ++i) {
      tv::Random::Range(-45, 45);
      s.detection->StartRoutine(PunchAfter(runners->GetChild(i)->GetChild(0)->gameObject()->GetComponent<tv::Animator>()));
    }
  } else {
    s.detection->StartFightAnimation();
  }
  s.detection->StartRoutine(LogEntries(log, "after" + std::to_string(boss), anims, 120));
}

// The punches' bucket sort gives exactly the comparison sort's order on (time, place): ties on time
// (one base time plus delays that round alike), one time for all, a far outlier, short lists.
TEST(SquadDetection, PunchesSortLikeAComparisonSortOnTimeThenPlace) {
  using P = SquadDetection::DelayedPunch;
  uint32_t seed = 99;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  std::vector<P> scratch;
  std::vector<uint32_t> buckets;
  for (int round = 0; round < 40; ++round) {
    const size_t n = std::vector<size_t>{0, 1, 5, 63, 64, 65, 300, 1030}[size_t(round) % 8];
    const double base = round % 3 == 0 ? 1234.5678 : double(rnd()) * 100;
    std::vector<P> punches;
    for (size_t i = 0; i < n; ++i) {
      float delay = rnd() * 1.5f;
      if (round % 5 == 1) delay = float(int(delay * 8)) / 8;  // many equal times
      if (round % 5 == 2) delay = 0.75f;                      // one time for all
      if (round % 5 == 3 && i == n / 2) delay = 1e6f;         // one far away
      punches.push_back({base + double(delay), uint32_t(i), {}});
    }
    std::vector<P> expected = punches;
    std::sort(expected.begin(), expected.end(),
              [](const P& a, const P& b) { return a.at < b.at || (a.at == b.at && a.order < b.order); });
    SquadDetection::SortPunches(punches, scratch, buckets);
    ASSERT_EQ(punches.size(), expected.size());
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(punches[i].order, expected[i].order) << "round " << round << " place " << i;
      ASSERT_EQ(punches[i].at, expected[i].at);
    }
  }
}

TEST(SquadDetection, FightPunchesPlayWhereARoutinePerRunnerWouldPlayThem) {
  // Three bosses reach 12 runners a few frames apart: every punch plays on the frame its delay
  // ends, the punches of a frame in runner order, after the routines started before the animation
  // and before those started after it, as when each runner had a routine of its own.
  auto run = [](bool routinePerRunner) {
    std::vector<std::string> log;
    SquadScene s(7);
    s.AddRunners(12);
    s.Step();
    tv::Transform* runners = s.runners->transform();
    std::vector<tv::Ref<tv::Animator>> anims;
    for (int i = 0; i < runners->childCount(); ++i) {
      tv::Animator* a = runners->GetChild(i)->GetChild(0)->gameObject()->GetComponent<tv::Animator>();
      anims.push_back(a);
      a->stateChanged.Add([&log, i](const std::string& state) {
        log.push_back("runner " + std::to_string(i) + " " + state + "@" + std::to_string(tv::Time::frameCount()));
      });
    }
    for (int boss = 0; boss < 3; ++boss) {
      ReachTheSquad(s, &log, anims, boss, routinePerRunner);
      s.Step(4);
    }
    s.Step(130);
    return log;
  };
  const std::vector<std::string> expected = run(true);
  EXPECT_EQ(run(false), expected);
  EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                          [](const std::string& l) { return l.find("Punchright@") != std::string::npos; }),
            36);
}

TEST(SquadDetection, EachContactPunchesTheAnimatorsAndResetsTheRunnersItsRunnersHoldThen) {
  // Between contacts the runners change under the animation: a figure's animator replaced by a new
  // one (and that one again, its destroy still pending at the contact), a runner's first child moved
  // to the back and then to the front again, a new first child with an animator of its own, a
  // runner's Runner taken off, one given a new Runner, one runner destroyed. Every contact punches
  // the animator each runner's first child holds then, as a routine per runner looking it up at
  // that contact would, and a sway ends by straightening a runner only while it has a Runner.
  std::vector<tv::Vec3> endYaws;
  auto run = [&](bool routinePerRunner) {
    std::vector<std::string> log;
    SquadScene s(11);
    s.AddRunners(8);
    s.Step();
    tv::Transform* runners = s.runners->transform();
    auto listen = [&log](tv::Animator* a, const std::string& name) {
      a->stateChanged.Add([&log, name](const std::string& state) {
        log.push_back(name + " " + state + "@" + std::to_string(tv::Time::frameCount()));
      });
    };
    std::vector<tv::Ref<tv::Animator>> anims;
    std::vector<tv::Ref<tv::Transform>> held;
    tv::Ref<tv::Animator> replaced;
    for (int i = 0; i < runners->childCount(); ++i) {
      held.push_back(runners->GetChild(i));
      tv::Animator* a = runners->GetChild(i)->GetChild(0)->gameObject()->GetComponent<tv::Animator>();
      anims.push_back(a);
      listen(a, "runner " + std::to_string(i));
    }
    auto change = [&](int boss) {
      if (boss == 1) {
        tv::GameObject* figure = held[1]->GetChild(0)->gameObject();
        tv::Destroy(anims[1].get());
        tv::Animator* fresh = figure->AddComponent<tv::Animator>();
        fresh->controller = anims[0]->controller;
        listen(fresh, "new animator 1");
        replaced = fresh;
        held[2]->GetChild(0)->SetSiblingIndex(held[2]->childCount() - 1);
        tv::GameObject* front = tv::GameObject::Create("front", held[3].get());
        front->transform()->SetSiblingIndex(0);
        tv::Animator* frontAnim = front->AddComponent<tv::Animator>();
        frontAnim->controller = anims[0]->controller;
        listen(frontAnim, "front 3");
      }
      if (boss == 2) {
        held[2]->GetChild(held[2]->childCount() - 1)->SetSiblingIndex(0);  // the figure back in front
        tv::Destroy(held[5]->gameObject());
      }
    };
    // Destroys that are still pending when the contact comes.
    auto changeNow = [&](int boss) {
      if (boss == 1) tv::Destroy(held[4]->gameObject()->GetComponent<Runner>());
      if (boss == 2) {
        tv::Destroy(replaced.get());
        tv::Animator* newer = held[1]->GetChild(0)->gameObject()->AddComponent<tv::Animator>();
        newer->controller = anims[0]->controller;
        listen(newer, "newer animator 1");
        tv::Destroy(held[6]->gameObject()->GetComponent<Runner>());
        held[6]->gameObject()->AddComponent<Runner>();
      }
    };
    for (int boss = 0; boss < 3; ++boss) {
      change(boss);
      s.Step();
      changeNow(boss);
      ReachTheSquad(s, &log, anims, boss, routinePerRunner);
      s.Step(100);  // every punch of the contact has played
    }
    s.Step(400);  // the last sways' 3 s and the 1 s back to straight
    if (!routinePerRunner)
      for (const tv::Ref<tv::Transform>& t : held)
        if (t) endYaws.push_back(t->eulerAngles());
    return log;
  };
  const std::vector<std::string> expected = run(true);
  EXPECT_EQ(run(false), expected);
  for (auto [who, punches] : std::vector<std::pair<std::string, int>>{
           {"runner 1 Punchright", 1}, {"new animator 1 Punchright", 1}, {"newer animator 1 Punchright", 1},
           {"runner 2 Punchright", 2}, {"front 3 Punchright", 2}, {"runner 3 Punchright", 1}, {"runner 5 Punchright", 2}})
    EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                            [&](const std::string& l) { return l.find(who) != std::string::npos; }),
              punches)
        << who;
  // Runner 4 keeps the yaw of its last sway (no Runner to straighten it); 6 has its new one; 5 is gone.
  ASSERT_EQ(endYaws.size(), 7u);
  for (size_t i = 0; i < endYaws.size(); ++i) {
    const float yaw = std::abs(tv::WrapAngle(endYaws[i].y));
    if (i == 4) EXPECT_GT(yaw, 0.5f) << i;
    else EXPECT_LT(yaw, 0.01f) << i;
  }
}

TEST(SquadDetection, EachBossContactRestartsTheSwayInPlaceOfTheLastOne) {
  // Bosses reach the squad one after another: each contact sways every runner again. A runner turns
  // with one sway at a time, so the tweens stay one per runner however many bosses come, and the
  // runners still end straight.
  SquadScene s;
  s.AddRunners(6);
  s.Step();
  const int before = tv::TweenCount();
  for (int boss = 0; boss < 20; ++boss) {
    s.detection->StartFightAnimation();
    s.Step(3);
  }
  EXPECT_EQ(tv::TweenCount() - before, 6);
  s.Step(300);  // the last sway's 3 s and the 1 s back to straight
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(tv::WrapAngle(s.RunnerAt(i)->transform()->eulerAngles().y), 0.0f, 0.01f) << i;
  EXPECT_EQ(tv::TweenCount(), before);
}

}  // namespace
