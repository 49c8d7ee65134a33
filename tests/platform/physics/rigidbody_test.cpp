/*
 * Steps an engine at 1/60 s per frame and compares rigidbody velocity and position with values
 * worked out by hand. Each test makes its bodies, sets their fields, steps the engine and then
 * reads the results, so settings must be in place before the step that uses them. Physics settings
 * are shared statics that the fixture resets around every test.
 */
#include "tests/platform/physics/physics_fixture.h"

using namespace tv;
using tv::test::PhysicsTest;

namespace {

using RigidbodyStep = PhysicsTest;

// Adds no collider, so several bodies can share a position; gravity stays on unless the caller
// clears it.
Rigidbody* MakeBody(Vec3 at) {
  GameObject* go = GameObject::Create("body");
  go->transform()->SetPosition(at);
  return go->AddComponent<Rigidbody>();
}

TEST_F(RigidbodyStep, GravityAcceleratesAndMovesTheObject) {
  Rigidbody* b = MakeBody({0, 10, 0});
  engine.StepFrames(60);
  const float dt = 1.0f / 60;
  EXPECT_NEAR(b->velocity.y, -9.81f, 1e-3f);
  // Semi-implicit Euler: the fall after n steps is g dt^2 n (n + 1) / 2.
  EXPECT_NEAR(b->transform()->position().y, 10 - 9.81f * dt * dt * 60 * 61 / 2, 1e-3f);

  // With gravity gone nothing changes the velocity, so it must stay exactly equal; the fixture
  // restores the setting.
  Physics::gravity = {0, 0, 0};
  Vec3 v = b->velocity;
  engine.Step();
  EXPECT_EQ(b->velocity, v);
}

TEST_F(RigidbodyStep, ForceModesScaleByMassAndTime) {
  const float dt = 1.0f / 60;
  struct Case {
    ForceMode mode;
    float expectedVx;
  };
  // A push of 4 on mass 2 gives 4 / 2 = 2 for Impulse, while VelocityChange ignores mass; Force
  // and Acceleration also multiply by dt.
  for (Case c : {Case{ForceMode::Impulse, 2.0f}, Case{ForceMode::VelocityChange, 4.0f},
                 Case{ForceMode::Force, 2.0f * dt}, Case{ForceMode::Acceleration, 4.0f * dt}}) {
    Rigidbody* b = MakeBody({0, 0, 0});
    b->useGravity = false;
    b->mass = 2;
    b->AddForce({4, 0, 0}, c.mode);
    engine.Step();
    EXPECT_NEAR(b->velocity.x, c.expectedVx, 1e-5f) << int(c.mode);
    engine.Step();  // continuous forces last one step only
    EXPECT_NEAR(b->velocity.x, c.expectedVx, 1e-5f) << int(c.mode);
    // Velocity is updated before position, so both steps move the body by the full dt * v.
    EXPECT_NEAR(b->transform()->position().x, 2 * dt * c.expectedVx, 1e-5f) << int(c.mode);
  }
}

TEST_F(RigidbodyStep, KinematicDragAndInactiveBodies) {
  Rigidbody* kinematic = MakeBody({0, 0, 0});
  kinematic->isKinematic = true;
  kinematic->velocity = {1, 0, 0};
  Rigidbody* dragged = MakeBody({0, 0, 0});
  dragged->useGravity = false;
  dragged->drag = 30;  // halves the speed every 1/60 s step
  dragged->velocity = {8, 0, 0};
  // Gravity is left on, so stepping this inactive body would show up as a nonzero velocity.
  Rigidbody* sleeping = MakeBody({0, 0, 0});
  sleeping->gameObject()->SetActive(false);

  engine.StepFrames(2);
  EXPECT_EQ(kinematic->transform()->position(), Vec3(0));
  // Two halvings: 8 to 4 to 2.
  EXPECT_NEAR(dragged->velocity.x, 2, 1e-4f);
  EXPECT_EQ(sleeping->transform()->position(), Vec3(0));
  EXPECT_EQ(sleeping->velocity, Vec3(0));
}

TEST_F(RigidbodyStep, CopiesCarryTheirStateAndFallOnTheirOwn) {
  GameObject* tmpl = GameObject::CreateTemplate("rocket");
  auto* rb = tmpl->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->velocity = {0, 0, 6};
  engine.StepFrames(3);
  EXPECT_EQ(tmpl->transform()->position(), Vec3(0)) << "templates never move";
  GameObject* copy = Instantiate(tmpl, Vec3(0), QuatIdentity());
  engine.StepFrames(10);
  // Ten steps at 6 units per second cover 6 * 10 / 60 = 1.
  EXPECT_NEAR(copy->transform()->position().z, 1, 1e-4f);
  EXPECT_EQ(copy->GetComponent<Rigidbody>()->velocity, Vec3(0, 0, 6));
}

}  // namespace
