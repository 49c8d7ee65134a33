/*
 * Steps an engine frame by frame and checks which objects receive OnTriggerEnter and how many
 * times. SetUpPair builds a zone at the origin and a small sphere well away from it, each with a
 * Probe that writes down the names it is told. A test then moves, toggles, filters or destroys one
 * side, runs a step and reads the probes. A change between steps shows in the probes only after
 * the next engine.Step(), so the order of moves and steps is part of each case.
 */
#include "tests/platform/physics/physics_fixture.h"

using namespace tv;
using tv::test::PhysicsTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Records every trigger contact its object receives, as "other object's name".
struct Probe : Behaviour<Probe> {
  // Never cleared, so expectations count from the start of the test and not from the last step. A
  // repeated name means a repeated enter.
  std::vector<std::string> enters;
  void OnTriggerEnter(Collider& other) override { enters.push_back(other.gameObject()->name); }
};

class TriggerEnter : public PhysicsTest {
 protected:
  // A trigger zone and a body that can be moved in and out of it.
  void SetUpPair(bool zoneIsTrigger = true, bool mobileHasBody = true) {
    // The box reaches 1 from its centre and the sphere 0.5, so along x they touch once the centres
    // are closer than 1.5.
    zone = Box("zone", {0, 0, 0}, {2, 2, 2});
    zone->isTrigger = zoneIsTrigger;
    zoneProbe = zone->gameObject()->AddComponent<Probe>();
    mobile = Sphere("mobile", {10, 0, 0}, 0.5f);
    mobileProbe = mobile->gameObject()->AddComponent<Probe>();
    if (mobileHasBody) {
      body = mobile->gameObject()->AddComponent<Rigidbody>();
      // Without gravity the sphere stays where a test puts it, however many frames run.
      body->useGravity = false;
    }
  }
  void MoveMobile(Vec3 p) { mobile->transform()->SetPosition(p); }

  // These are null until SetUpPair runs, and body stays null when the sphere is built without one.
  BoxCollider* zone = nullptr;
  SphereCollider* mobile = nullptr;
  Probe* zoneProbe = nullptr;
  Probe* mobileProbe = nullptr;
  Rigidbody* body = nullptr;
};

TEST_F(TriggerEnter, OncePerTouchAndAgainAfterSeparating) {
  SetUpPair();
  engine.Step();
  EXPECT_THAT(zoneProbe->enters, IsEmpty());

  MoveMobile({1.2f, 0, 0});
  // Three frames of unbroken contact must still give one entry, since an enter marks the start of
  // a touch and not each touching frame.
  engine.StepFrames(3);
  EXPECT_THAT(zoneProbe->enters, ElementsAre("mobile"));
  EXPECT_THAT(mobileProbe->enters, ElementsAre("zone"));

  MoveMobile({0.5f, 0, 0});  // still touching
  engine.Step();
  EXPECT_EQ(zoneProbe->enters.size(), 1u);

  // The step between the two moves is needed: without it no frame would see the pair apart, and
  // the return would not be a new touch.
  MoveMobile({5, 0, 0});
  engine.Step();
  MoveMobile({0, 0, 0});
  engine.Step();
  EXPECT_THAT(zoneProbe->enters, ElementsAre("mobile", "mobile"));
  EXPECT_THAT(mobileProbe->enters, ElementsAre("zone", "zone"));
}

TEST_F(TriggerEnter, BodyMovingInThePhysicsStepEntersThatFrame) {
  SetUpPair();
  body->velocity = {-60, 0, 0};  // one frame at 1/60 s brings it from x=10 to x=9; ten frames to 0
  // Eight frames leave the sphere at x=2, spanning 1.5 to 2.5, while the box ends at 1. The ninth
  // frame both moves it and reports the contact.
  engine.StepFrames(8);
  EXPECT_THAT(zoneProbe->enters, IsEmpty());
  engine.Step();  // x = 1: the sphere's edge reaches the box
  EXPECT_THAT(zoneProbe->enters, ElementsAre("mobile"));
}

// The name becomes the test's suffix, so it must be unique and a valid part of an identifier.
struct Combo {
  const char* name;
  bool zoneTrigger;
  bool mobileBody;
  bool kinematic;
  bool enters;
};
// TriggerEnter is already a gtest fixture, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class TriggerRule : public TriggerEnter, public ::testing::WithParamInterface<Combo> {};

TEST_P(TriggerRule, NeedsATriggerAndABody) {
  const Combo& c = GetParam();
  SetUpPair(c.zoneTrigger, c.mobileBody);
  if (body) body->isKinematic = c.kinematic;
  MoveMobile({0, 0, 0});
  engine.Step();
  // A contact is told to both sides or to neither, whichever of them holds the trigger or the
  // body.
  EXPECT_EQ(zoneProbe->enters.size(), c.enters ? 1u : 0u);
  EXPECT_EQ(mobileProbe->enters.size(), c.enters ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Rules, TriggerRule,
                         ::testing::Values(Combo{"TriggerAndBody", true, true, false, true},
                                           Combo{"TriggerAndKinematicBody", true, true, true, true},
                                           Combo{"TriggerWithoutBody", true, false, false, false},
                                           Combo{"BodyWithoutTrigger", false, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerEnter, BodyOnTheTriggerSideCountsAndBodyAddedLaterIsSeen) {
  SetUpPair(true, false);
  MoveMobile({0, 0, 0});
  engine.Step();
  EXPECT_THAT(zoneProbe->enters, IsEmpty());
  // Nothing moves here. The pair already overlaps, and gaining a body on either side is enough for
  // the next step to report it.
  zone->gameObject()->AddComponent<Rigidbody>()->isKinematic = true;
  engine.Step();
  EXPECT_THAT(zoneProbe->enters, ElementsAre("mobile"));
}

TEST_F(TriggerEnter, LayerCollisionMatrixFiltersPairs) {
  SetUpPair();
  zone->gameObject()->layer = 3;
  mobile->gameObject()->layer = 7;
  // Set as (7, 3) and read back as (3, 7), because the order of the two layers must not matter.
  Physics::IgnoreLayerCollision(7, 3);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(3, 7));
  MoveMobile({0, 0, 0});
  engine.Step();
  EXPECT_THAT(zoneProbe->enters, IsEmpty());
  Physics::IgnoreLayerCollision(3, 7, false);
  engine.Step();
  EXPECT_THAT(zoneProbe->enters, ElementsAre("mobile"));
  EXPECT_THROW(Physics::IgnoreLayerCollision(32, 0), std::out_of_range);
}

TEST_F(TriggerEnter, DisabledOrInactiveCollidersLeaveAndEnterAgain) {
  SetUpPair();
  MoveMobile({0, 0, 0});
  engine.Step();
  // Each switch-off gets its own step so that the pair is seen apart. The enters run 1 at first, 2
  // after the zone returns and 3 after the sphere does.
  zone->SetEnabled(false);
  engine.Step();
  zone->SetEnabled(true);
  engine.Step();
  mobile->gameObject()->SetActive(false);
  engine.Step();
  EXPECT_EQ(zoneProbe->enters.size(), 2u);
  mobile->gameObject()->SetActive(true);
  engine.Step();
  EXPECT_EQ(zoneProbe->enters.size(), 3u);
}

// The count lives in the test so that several components can share it. The pointer must be set
// before the first contact.
struct Counter : Behaviour<Counter> {
  int* calls = nullptr;
  void OnTriggerEnter(Collider&) override { ++*calls; }
};
struct DisableOther : Behaviour<DisableOther> {
  void OnTriggerEnter(Collider& other) override { other.SetEnabled(false); }
};

TEST_F(TriggerEnter, EveryComponentOfBothObjectsHearsIt) {
  SetUpPair();
  int calls = 0;
  auto* disabled = zone->gameObject()->AddComponent<Counter>();
  disabled->calls = &calls;
  disabled->SetEnabled(false);  // a disabled component still hears contacts
  mobile->gameObject()->AddComponent<Counter>()->calls = &calls;
  MoveMobile({0, 0, 0});
  engine.Step();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(zoneProbe->enters.size(), 1u);
  EXPECT_EQ(mobileProbe->enters.size(), 1u);
}

TEST_F(TriggerEnter, ContactsSwitchedOffByAnEarlierHandlerAreNotDelivered) {
  // Two bodies reach one door in the same step; the first contact disables the door.
  Box("door", {0, 0, 0}, {2, 2, 2})->isTrigger = true;
  // The order of creation matters: this sphere's contact has to be delivered before the second
  // one's. The spheres also overlap each other, but neither is a trigger, so that pair stays
  // silent.
  auto* first = Sphere("first", {0, 0, 0});
  first->gameObject()->AddComponent<Rigidbody>()->useGravity = false;
  first->gameObject()->AddComponent<DisableOther>();
  auto* second = Sphere("second", {0.2f, 0, 0});
  second->gameObject()->AddComponent<Rigidbody>()->useGravity = false;
  auto* secondProbe = second->gameObject()->AddComponent<Probe>();
  engine.Step();
  EXPECT_THAT(secondProbe->enters, IsEmpty());
}

TEST_F(TriggerEnter, DestroyedPartnerIsForgotten) {
  SetUpPair();
  MoveMobile({0, 0, 0});
  engine.Step();
  // The step after this lets the engine drop the old partner before a new object takes the same
  // place. The newcomer must then count as a fresh touch.
  Destroy(mobile->gameObject());
  engine.Step();
  auto* again = Sphere("again", {0, 0, 0});
  again->gameObject()->AddComponent<Rigidbody>()->useGravity = false;
  engine.Step();
  EXPECT_THAT(zoneProbe->enters, ElementsAre("mobile", "again"));
}

}  // namespace

namespace {

TEST_F(TriggerEnter, CollidersOfOneObjectNeverTouchEachOther) {
  GameObject* go = GameObject::Create("compound");
  // A trigger, a solid collider and a body would be enough for an enter on two objects. Sharing
  // one object is all that keeps this quiet.
  go->AddComponent<SphereCollider>()->isTrigger = true;
  go->AddComponent<BoxCollider>();
  go->AddComponent<Rigidbody>()->useGravity = false;
  auto* probe = go->AddComponent<Probe>();
  engine.StepFrames(2);
  EXPECT_THAT(probe->enters, IsEmpty());
}

}  // namespace
