/*
 * Runs animated level objects and moving surface textures on a real tv::Engine and compares
 * transforms and materials with values worked out for chosen moments. Each test builds its objects
 * inside engine->Build, fills in their fields, and only then calls Step, because that first frame
 * starts the components and already plays 1/60 s. StepSeconds then moves the clock on; tests that
 * need an exact moment subtract that first frame. The surface tests also stop game time through
 * the time scale and set it back to 1 before they end.
 */
#include <gtest/gtest.h>

#include "game/level/level_animations.h"
#include "game/level/texture_changer.h"
#include "game/level/texture_mover.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/media/renderer.h"

namespace {

using Kind = LevelAnimations::AnimationObjects;

class LevelAnimationsTest : public ::testing::Test {
 protected:
  void SetUp() override { engine = std::make_unique<tv::Engine>(); }
  void TearDown() override { engine.reset(); }

  // The fields are set inside Build, so they are in place before the first Step starts the
  // component. The value d becomes moveSpeed, which acts as a duration in seconds: a larger one
  // gives a slower animation. The caller gets a plain pointer to a component that lives in the
  // engine and must not outlive it.
  LevelAnimations* Make(Kind kind, float d, tv::Vec3 pos = tv::Vec3(0), float startX = 0, float endX = 0) {
    LevelAnimations* a = nullptr;
    engine->Build([&] {
      tv::GameObject* go = tv::GameObject::Create("Hazard");
      go->transform()->SetLocalPosition(pos);
      a = go->AddComponent<LevelAnimations>();
      a->ObjectAnimate = kind;
      a->moveSpeed = d;
      a->MovePosStartX = startX;
      a->MovePosEndX = endX;
    });
    return a;
  }
  tv::Transform* T(LevelAnimations* a) { return a->transform(); }

  std::unique_ptr<tv::Engine> engine;
};

TEST_F(LevelAnimationsTest, SpikeMoveJumpsToTheEndThenGoesBackAndForth) {
  // The object stands at x = 7, outside the -3 to 3 path, so the jump to the end shows; y and z
  // are nonzero to prove they are left alone.
  LevelAnimations* a = Make(Kind::SpikeMove, 1.0f, tv::Vec3(7, 2, 9), -3, 3);
  // The leg covers 6 units in 1 s, or 0.1 a frame, so x is about 2.9 here. That one-frame lead
  // stays through the later checks, and the 0.15 tolerance covers it.
  engine->Step();  // first frame: start, and the first 1/60 s of the first leg
  EXPECT_NEAR(T(a)->localPosition().x, 3, 0.15f);
  EXPECT_FLOAT_EQ(T(a)->localPosition().y, 2);
  EXPECT_FLOAT_EQ(T(a)->localPosition().z, 9);
  engine->StepSeconds(0.5f);
  EXPECT_NEAR(T(a)->localPosition().x, 0, 0.15f);  // linear: halfway through the first leg
  engine->StepSeconds(0.5f);
  EXPECT_NEAR(T(a)->localPosition().x, -3, 0.15f);
  engine->StepSeconds(1.0f);
  EXPECT_NEAR(T(a)->localPosition().x, 3, 0.15f);
  EXPECT_TRUE(a->SpikeMoveSequence.IsActive());
}

TEST_F(LevelAnimationsTest, SpikeMoveZUsesTheXTargetsAlongZ) {
  // The path from 30 down to 10 moves 20 units a second, a third of a unit per frame, which is why
  // the tolerances are wider than for SpikeMove.
  LevelAnimations* a = Make(Kind::SpikeMoveZ, 1.0f, tv::Vec3(2, 0, 50), 10, 30);
  engine->Step();
  EXPECT_NEAR(T(a)->localPosition().z, 30, 0.4f);
  EXPECT_FLOAT_EQ(T(a)->localPosition().x, 2);
  engine->StepSeconds(1.0f);
  EXPECT_NEAR(T(a)->localPosition().z, 10, 0.5f);
}

TEST_F(LevelAnimationsTest, HammerStepsAddTenDegreesAboutLocalXPerCycle) {
  LevelAnimations* a = Make(Kind::Hammer, 1.0f);
  // Turning the forward vector by p degrees about x gives (0, -sin p, cos p), so atan2 of -y and z
  // returns p, between -180 and 180.
  auto pitch = [&] {
    tv::Vec3 f = T(a)->localRotation() * tv::Vec3(0, 0, 1);
    return std::atan2(-f.y, f.z) * tv::kRad2Deg;
  };
  const float frame = 1.0f / 60;
  engine->Step();  // start plus one frame
  engine->StepSeconds(0.7f - frame);
  EXPECT_NEAR(pitch(), 90, 1.0f);  // first swing: +90
  engine->StepSeconds(1.4f);
  EXPECT_NEAR(pitch(), 20, 1.0f);  // -45, -25
  // Stops one frame before the cycle ends at 2.8 s, so the next +90 swing has not begun. The sum
  // is 90 - 45 - 25 - 10 = 10 degrees.
  engine->StepSeconds(0.7f - frame);
  EXPECT_NEAR(pitch(), 10, 2.0f);  // -10: the cycle ends 10 degrees on
}

TEST_F(LevelAnimationsTest, CircleSawRotateTurnsOnceAndStops) {
  LevelAnimations* a = Make(Kind::CircleSawRotate, 1.0f);
  engine->Step();
  engine->StepSeconds(0.5f);
  tv::Vec3 r = T(a)->localRotation() * tv::Vec3(1, 0, 0);
  EXPECT_NEAR(r.x, -1, 0.1f);  // half a turn about z
  engine->StepSeconds(1.0f);
  // About 1.5 s have passed, well beyond the single 1 s turn, so a looping spin would already be
  // on its way round again.
  const tv::Quat done = T(a)->localRotation();
  engine->StepSeconds(0.3f);
  EXPECT_NEAR(glm::dot(done, T(a)->localRotation()), 1, 1e-4f) << "no second turn";
  // A quaternion and its negative are the same rotation, and a full turn may end on either, so the
  // absolute value of the dot product is compared.
  EXPECT_NEAR(std::abs(glm::dot(done, tv::QuatIdentity())), 1, 1e-3f);
}

TEST_F(LevelAnimationsTest, SpinsLoopForeverAndUnknownKindsDoNothing) {
  LevelAnimations* spin = Make(Kind::SpinStickSpike, 1.0f);
  LevelAnimations* none = Make(Kind(16), 1.0f, tv::Vec3(1, 2, 3));
  engine->Step();
  // With the start frame the spin has run 5.267 s, which leaves about 96 degrees past the full
  // turns; the sine of that is 0.995, inside the tolerance.
  engine->StepSeconds(5.25f);
  tv::Vec3 f = T(spin)->localRotation() * tv::Vec3(0, 0, 1);
  EXPECT_NEAR(f.x, 1, 0.1f);  // a quarter turn past five full turns
  EXPECT_EQ(T(none)->localPosition(), tv::Vec3(1, 2, 3));
  EXPECT_NEAR(std::abs(glm::dot(T(none)->localRotation(), tv::QuatIdentity())), 1, 1e-6f);
}

// Each turning kind spins towards its own target angles: halfway through a cycle the object holds
// half of them.
struct TurnCase {
  Kind kind;
  tv::Vec3 target;
};
void PrintTo(const TurnCase& c, std::ostream* os) { *os << "kind " << int(c.kind); }
// Deriving from the plain fixture keeps Make and T, while WithParamInterface adds the table
// parameter.
class LevelAnimationsTurnTest : public LevelAnimationsTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(LevelAnimationsTurnTest, HalfACycleIsHalfTheTargetAngles) {
  LevelAnimations* a = Make(GetParam().kind, 2.0f);
  engine->Step();
  engine->StepSeconds(1.0f - 1.0f / 60);
  // The angles are halved before the conversion: {90, 360, 0} becomes {45, 180, 0}. The half is
  // reached at 1 s of the 2 s cycle, which holds only if the spin runs at an even rate.
  const tv::Quat expected = tv::EulerToQuat(GetParam().target * 0.5f);
  EXPECT_NEAR(std::abs(glm::dot(T(a)->localRotation(), expected)), 1, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LevelAnimationsTurnTest,
                         ::testing::Values(TurnCase{Kind::CircleSawMove, {0, 0, 360}},
                                           TurnCase{Kind::CircleSawRotateY, {90, 360, 0}},
                                           TurnCase{Kind::SpinStickSpike, {0, 360, 0}},
                                           TurnCase{Kind::CyclinderRoll, {360, 90, 0}},
                                           TurnCase{Kind::CyclinderRollY, {0, 360, 90}},
                                           TurnCase{Kind::CubeRotate, {0, 0, 360}},
                                           TurnCase{Kind::KeyRotate, {25, 360, 0}}));

TEST_F(LevelAnimationsTest, SpikeJumpRisesToTheEndThenTheStartHeight) {
  LevelAnimations* a = Make(Kind::SpikeJump, 0.5f, tv::Vec3(1, -1, 4));
  // Make does not take the heights, but setting them here is still in time, since the component
  // starts in the Step below.
  a->MovePosEndY = 0.5f;
  a->MovePosStartY = -1;
  engine->Step();
  engine->StepSeconds(0.5f - 1.0f / 60);
  EXPECT_NEAR(T(a)->localPosition().y, 0.5f, 0.02f);
  // For this kind moveSpeed is the time of one leg: up by 0.5 s, down again by 1 s.
  engine->StepSeconds(0.5f);
  EXPECT_NEAR(T(a)->localPosition().y, -1, 0.02f);
  EXPECT_FLOAT_EQ(T(a)->localPosition().x, 1);
}

// The key box stands out on its road piece (far from its piece's origin): it hops and wobbles
// where it stands, never across the road.
TEST_F(LevelAnimationsTest, KeyBoxHopsInPlace) {
  const tv::Vec3 home(4.2f, 0.6f, 15);
  LevelAnimations* a = Make(Kind::KeyBoxAnimate, 0, home);
  // top, drift and below keep the extremes of the whole run; lowestLater starts at 100, above any
  // height the hop reaches, so the first sample replaces it.
  float top = home.y, drift = 0, below = 0, lowestLater = 100;
  for (int i = 0; i < 300; ++i) {
    engine->Step();
    const tv::Vec3 p = T(a)->localPosition();
    top = std::max(top, p.y);
    drift = std::max({drift, std::abs(p.x - home.x), std::abs(p.z - home.z)});
    below = std::max(below, home.y - p.y);
    // The object starts at home, so a minimum over the whole run would prove nothing. Leaving out
    // the first 131 frames, about 2.2 s, shows that it comes back down later.
    if (i > 130) lowestLater = std::min(lowestLater, p.y);
  }
  EXPECT_LT(drift, 1e-4f);
  EXPECT_LT(below, 1e-4f);
  EXPECT_GT(top, home.y + 2);                    // it does hop
  EXPECT_NEAR(lowestLater, home.y, 0.05f);        // and lands back home, loop after loop
}

TEST_F(LevelAnimationsTest, ButtonScalePulsesBackAndForth) {
  LevelAnimations* a = Make(Kind::ButtonScaleAnimate, 1.0f);
  engine->Step();
  // Here moveSpeed covers the pulse both ways: 1.1 is reached after half of the 1 s, and the scale
  // is back at 1 after the other half.
  engine->StepSeconds(0.5f - 1.0f / 60);
  EXPECT_NEAR(T(a)->localScale().x, 1.1f, 1e-3f);
  engine->StepSeconds(0.5f);
  EXPECT_NEAR(T(a)->localScale().x, 1.0f, 1e-3f);
}

TEST_F(LevelAnimationsTest, StopAnimationRotationPinsTheRotationAtZero) {
  LevelAnimations* a = Make(Kind::CubeRotate, 2.0f);
  engine->Step();
  // By now the 2 s turn has gone about 93 degrees, so a zero rotation at the end can only come
  // from the stop and not from a spin that never moved.
  engine->StepSeconds(0.5f);
  a->CircleSawMoveSequence.Kill();  // inert handles are harmless
  tv::DOKill(T(a));
  a->StopAnimationRotation();
  engine->StepSeconds(0.5f);
  EXPECT_NEAR(std::abs(glm::dot(T(a)->localRotation(), tv::QuatIdentity())), 1, 1e-4f);
}

// A breaking obstacle pins the rotation while its own spin tween is still running.
TEST_F(LevelAnimationsTest, StopAnimationRotationHoldsAgainstARunningSpin) {
  for (Kind kind : {Kind::CircleSawMove, Kind::CubeRotate, Kind::CyclinderRoll}) {
    LevelAnimations* a = Make(kind, 2.0f);
    engine->Step();
    engine->StepSeconds(0.3f);
    a->StopAnimationRotation();
    a->CircleSawMoveSequence.Kill();
    // Five steps of 0.37 s carry the clock past the 2 s end of the cycle, so the pin is also
    // checked after the spin would have started over.
    for (int i = 0; i < 5; ++i) {
      engine->StepSeconds(0.37f);
      EXPECT_NEAR(std::abs(glm::dot(T(a)->localRotation(), tv::QuatIdentity())), 1, 1e-4f)
          << int(kind) << " step " << i;
    }
  }
}

class SurfaceTest : public LevelAnimationsTest {
 protected:
  // Call it inside engine->Build, as it creates an object. Each ramp gets a material of its own,
  // so a test can compare the shared one with the renderer's copy.
  tv::GameObject* Ramp() {
    tv::GameObject* go = tv::GameObject::Create("Ramp");
    auto* r = go->AddComponent<tv::Renderer>();
    r->sharedMaterial = tv::Material::Create("ramp");
    return go;
  }
};

TEST_F(SurfaceTest, TextureChangerCyclesInOrderAndStopsWithGameTime) {
  TextureChanger* c = nullptr;
  tv::GameObject* ramp = nullptr;
  std::shared_ptr<tv::Material> shared;
  engine->Build([&] {
    ramp = Ramp();
    shared = ramp->GetComponent<tv::Renderer>()->sharedMaterial;
    c = ramp->AddComponent<TextureChanger>();
    c->ramp = ramp;
    c->textures = {"t0", "t1", "t2"};
  });
  engine->Step();
  tv::Material* m = ramp->GetComponent<tv::Renderer>()->material();
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    // One change falls into each 0.1 s, and the fourth wraps from t2 back to t0.
    engine->StepSeconds(0.1f);
    seen.push_back(m->mainTexture);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"t0", "t1", "t2", "t0"}));
  EXPECT_EQ(shared->mainTexture, "");  // the renderer's own copy changes, not the shared one
  tv::Time::SetTimeScale(0);
  engine->StepSeconds(1.0f);
  EXPECT_EQ(m->mainTexture, "t0");
  // The index names the texture to set next: after t0, t1, t2, t0 it is 1, and stopped time leaves
  // it there.
  EXPECT_EQ(c->textureIndex, 1);
  tv::Time::SetTimeScale(1);
}

TEST_F(SurfaceTest, TextureChangerWithOneTextureKeepsSettingIt) {
  TextureChanger* c = nullptr;
  tv::GameObject* ramp = nullptr;
  engine->Build([&] {
    ramp = Ramp();
    c = ramp->AddComponent<TextureChanger>();
    c->ramp = ramp;
    c->textures = {"only"};
  });
  engine->Step();
  engine->StepSeconds(0.35f);
  EXPECT_EQ(ramp->GetComponent<tv::Renderer>()->material()->mainTexture, "only");
  // About three changes have run; with a single texture the index must wrap to 0 each time instead
  // of running past the list.
  EXPECT_EQ(c->textureIndex, 0);
}

TEST_F(SurfaceTest, TextureMoverScrollsWithGameTimeOnly) {
  tv::GameObject* ramp = nullptr;
  engine->Build([&] {
    ramp = Ramp();
    ramp->AddComponent<TextureMover>()->scrollSpeed = 0.5f;
  });
  engine->Step();
  engine->StepSeconds(2.0f);
  tv::Material* m = ramp->GetComponent<tv::Renderer>()->material();
  // The offset is time times speed, 2 s × 0.5 = 1, and it is not wrapped back to 0 on reaching a
  // whole texture.
  EXPECT_NEAR(m->mainTextureOffset.y, 1.0f, 0.02f);
  EXPECT_FLOAT_EQ(m->mainTextureOffset.x, 0);
  tv::Time::SetTimeScale(0);
  const float held = m->mainTextureOffset.y;
  engine->StepSeconds(1.0f);
  EXPECT_FLOAT_EQ(m->mainTextureOffset.y, held);
  tv::Time::SetTimeScale(1);
}

TEST_F(SurfaceTest, TextureMoverSpawnedLaterScrollsInPhaseWithTheGameClock) {
  // Lets the clock run before the ramp exists. An offset counted from the spawn would be near 0,
  // while one taken from the game clock is about 1.5.
  engine->StepSeconds(3.0f);
  tv::GameObject* ramp = nullptr;
  engine->Build([&] {
    ramp = Ramp();
    ramp->AddComponent<TextureMover>()->scrollSpeed = 0.5f;
  });
  engine->Step();
  const double now = tv::Time::time();
  // Guards the check below: with the clock near zero both ways of counting would agree.
  ASSERT_GT(now, 2.9);
  EXPECT_NEAR(ramp->GetComponent<tv::Renderer>()->material()->mainTextureOffset.y, now * 0.5, 0.02);
}

}  // namespace
