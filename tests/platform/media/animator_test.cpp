// Animator: rules taken when a parameter changes, Play, state clocks in scaled time, the event.

#include "platform/media/animator.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"

using namespace tv;

namespace {

std::shared_ptr<AnimatorController> RunnerController() {
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Idle").AddState("Run", 0.5f).AddState("Dance", 2.0f);
  c->AddState("Punchright", 0.5f, false, "Idle").AddState("Kick", 1.0f, false);
  c->WhenInt("State", 0, "Idle").WhenInt("State", 1, "Run").WhenInt("State", 2, "Dance");
  c->WhenTrigger("Hit", "Punchright");
  c->defaultState = "Idle";
  return c;
}

struct AnimatorTest : ::testing::Test {
  Engine engine;
  GameObject* go = GameObject::Create("figure");
  Animator* anim = nullptr;
  std::vector<std::string> entered;
  void SetUp() override {
    engine.Build([&] {
      anim = go->AddComponent<Animator>();
      anim->controller = RunnerController();
    });
    anim->stateChanged.Add([this](const std::string& s) { entered.push_back(s); });
  }
};

TEST_F(AnimatorTest, IntParameterSelectsTheStateOnlyWhenItChanges) {
  EXPECT_EQ(anim->currentState(), "Idle");  // the default, entered on Awake
  anim->SetInteger("State", 1);
  EXPECT_EQ(anim->currentState(), "Run");
  anim->SetInteger("State", 2);
  EXPECT_EQ(anim->currentState(), "Dance");
  EXPECT_EQ(anim->GetInteger("State"), 2);
  anim->SetInteger("State", 7);  // no rule for 7: stays
  EXPECT_EQ(anim->currentState(), "Dance");
  anim->SetInteger("State", 0);
  EXPECT_EQ(entered, (std::vector<std::string>{"Run", "Dance", "Idle"}));

  // A state entered by Play survives a write of the value the parameter already holds.
  anim->Play("Dance");
  anim->SetInteger("State", 0);
  EXPECT_EQ(anim->currentState(), "Dance");
  anim->SetInteger("State", 1);
  EXPECT_EQ(anim->currentState(), "Run");
}

TEST_F(AnimatorTest, AHeldStateIgnoresParameterRulesUntilPlayOrItsEnd) {
  auto c = std::make_shared<AnimatorController>(*RunnerController());
  c->AddState("Wave", 0.5f, false, "Idle").Hold("Dance").Hold("Wave");
  anim->controller = c;
  anim->Play("Dance");
  anim->SetInteger("State", 1);
  anim->SetInteger("State", 0);
  EXPECT_EQ(anim->currentState(), "Dance");
  anim->Play("Run");  // Play leaves it
  EXPECT_EQ(anim->currentState(), "Run");
  anim->Play("Wave");
  anim->SetInteger("State", 1);
  EXPECT_EQ(anim->currentState(), "Wave");
  engine.StepFrames(40);  // its own end still goes to its next state
  EXPECT_EQ(anim->currentState(), "Idle");
  anim->SetInteger("State", 0);
  anim->SetInteger("State", 1);
  EXPECT_EQ(anim->currentState(), "Run");  // rules apply again once it has left
}

TEST_F(AnimatorTest, PlayRestartsKnownStatesAndRefusesUnknownOnes) {
  anim->Play("Dance");
  engine.StepFrames(30);
  EXPECT_NEAR(anim->normalizedTime(), 0.25f, 1e-3f);  // 0.5 s of a 2 s state
  anim->Play("Dance");
  EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.0f);
  EXPECT_EQ(entered, (std::vector<std::string>{"Dance", "Dance"}));
  anim->Play("Moonwalk");
  EXPECT_EQ(anim->currentState(), "Dance");
  EXPECT_EQ(entered.size(), 2u);
}

TEST_F(AnimatorTest, ClocksFollowScaledTimeAndSpeed) {
  anim->Play("Kick");
  engine.StepFrames(30);
  EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-3f);
  Time::SetTimeScale(0);
  engine.StepFrames(30);
  EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-3f);
  Time::SetTimeScale(1);
  anim->speed = 2;
  engine.StepFrames(30);
  EXPECT_NEAR(anim->normalizedTime(), 1.5f, 1e-3f);  // past the end: a non-looping state without a next holds
  EXPECT_EQ(anim->currentState(), "Kick");
}

TEST_F(AnimatorTest, TriggeredOneShotStateReturnsToItsNext) {
  anim->SetInteger("State", 1);
  anim->SetTrigger("Hit");
  EXPECT_EQ(anim->currentState(), "Punchright");
  EXPECT_FALSE(anim->IsTriggerSet("Hit"));  // consumed
  engine.StepFrames(31);                   // 0.5 s state
  EXPECT_EQ(anim->currentState(), "Idle");
  EXPECT_EQ(entered.back(), "Idle");
}

TEST_F(AnimatorTest, CopiesShareTheControllerButNotListeners) {
  GameObject* tpl = GameObject::CreateTemplate("enemy");
  auto* a = tpl->AddComponent<Animator>();
  a->controller = RunnerController();
  int heard = 0;
  a->stateChanged.Add([&](const std::string&) { ++heard; });
  GameObject* copy = Instantiate(tpl);
  auto* b = copy->GetComponent<Animator>();
  ASSERT_NE(b, a);
  EXPECT_EQ(b->controller, a->controller);
  EXPECT_EQ(b->currentState(), "Idle");
  b->SetInteger("State", 1);
  EXPECT_EQ(b->currentState(), "Run");
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(a->GetInteger("State"), 0);
}

}  // namespace

// The state lookup by name answers what a walk comparing names with == answers: the first state of
// that name, none for a name only a prefix, an extension or a case of one; a state played takes the
// length of the state it names.
TEST(AnimatorStates, FindStateAnswersWhatAComparisonOfTheNamesAnswers) {
  AnimatorController c;
  const std::vector<std::string> names = {"Run", "Idle", "Rum", "Runs", "", "Punchright", "Punchleft",
                                          "run", std::string("R\0n", 3), "A state name past a short string"};
  float length = 0.25f;
  for (const std::string& n : names) c.AddState(n, length += 0.25f);
  c.states.push_back({"Run", 9.0f});  // a second "Run", put in by hand: the first is found
  const std::vector<std::string> asked = {"Run",  "Idle", "Rum", "Runs", "", "Punchright", "Punchleft",
                                          "run",  "Ru",   "Runn", "Rux",  "Punchrighs", "Punchright ",
                                          std::string("R\0n", 3), std::string("R\0m", 3),
                                          "A state name past a short string", "A state name past a short strinG"};
  for (const std::string& a : asked) {
    const AnimatorController::State* plain = nullptr;
    for (const AnimatorController::State& s : c.states)
      if (s.name == a) {
        plain = &s;
        break;
      }
    EXPECT_EQ(c.FindState(a), plain) << "\"" << a << "\"";
  }

  Engine engine;
  Animator* anim = nullptr;
  engine.Build([&] {
    anim = GameObject::Create("figure")->AddComponent<Animator>();
    anim->controller = std::make_shared<AnimatorController>(c);
  });
  for (const std::string& n : names) {
    anim->Play(n, 0.5f);
    EXPECT_EQ(anim->currentState(), n);
    EXPECT_FLOAT_EQ(anim->stateTime(), 0.5f * c.FindState(n)->length) << n;
  }
  const int entries = anim->entryCount();
  anim->Play("Rux");  // unknown: refused
  EXPECT_EQ(anim->entryCount(), entries);
}
