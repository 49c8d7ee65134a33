// Particle effects: bursts and rates, ageing and death, gravity, colour, world space, time scale.

#include "platform/media/particle_system.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"

using namespace tv;

namespace {

// Plays a particle system over stepped frames and checks the number, position and colour of its
// particles. The fixture starts from a silent system with no rate, no loop and no play on awake,
// so each test switches on only what it measures. Play opens a 0.5 s cycle that emits, Emit adds
// particles without one, and stepping ages them, 60 frames to the second, until their 1 s lifetime
// is over.
struct Particles : ::testing::Test {
  Engine engine;
  GameObject* go = GameObject::Create("effect");
  ParticleSystem* ps = nullptr;
  void SetUp() override {
    engine.Build([&] {
      ps = go->AddComponent<ParticleSystem>();
      ps->playOnAwake = false;
      ps->loop = false;
      ps->emissionRate = 0;
      ps->startLifetime = 1.0f;
      ps->duration = 0.5f;
    });
  }
};

TEST_F(Particles, BurstAgesAndDiesThenTheSystemStops) {
  ps->burstCount = 12;
  ps->startColor = Color(1, 0, 0, 1);
  go->transform()->SetPosition(Vec3(3, 1, 2));
  ps->Play();
  // The burst comes out inside Play, before any frame is stepped.
  ASSERT_EQ(ps->particleCount(), 12);
  for (const auto& p : ps->particles()) {
    EXPECT_EQ(p.color, Color(1, 0, 0, 1));
    EXPECT_NEAR(Distance(p.position, Vec3(3, 1, 2)), 0.0f, 1e-5f);
  }
  EXPECT_TRUE(ps->isPlaying());
  // 30 frames are 0.5 s: the whole cycle but half a lifetime, in which speed 5 carries each
  // particle 2.5 units.
  engine.StepFrames(30);
  EXPECT_EQ(ps->particleCount(), 12);
  EXPECT_TRUE(ps->isPlaying()) << "the cycle ended but particles are still alive";
  for (const auto& p : ps->particles()) EXPECT_NEAR(Distance(p.position, Vec3(3, 1, 2)), 2.5f, 0.01f);  // speed 5
  // 61 frames in all, one past the 1 s lifetime.
  engine.StepFrames(31);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(Particles, ReplayBurstsAgainOnlyOnceTheCycleIsOver) {
  ps->burstCount = 10;
  ps->Play();
  ps->Play();  // inside the cycle: nothing new
  EXPECT_EQ(ps->particleCount(), 10);
  engine.StepFrames(31);  // cycle over, particles still flying
  ps->Play();
  EXPECT_EQ(ps->particleCount(), 20);
}

TEST_F(Particles, EmissionRateIsSteadyAndCapped) {
  ps->emissionRate = 30;
  // A lifetime far beyond the test keeps deaths out of the count, so 30 a second for 1 s gives 30,
  // give or take one at the boundary.
  ps->startLifetime = 10;
  ps->duration = 1;
  ps->Play();
  engine.StepFrames(60);
  EXPECT_NEAR(ps->particleCount(), 30, 1);
  engine.StepFrames(60);  // non-looping: emission ended with the cycle
  EXPECT_NEAR(ps->particleCount(), 30, 1);

  ps->maxParticles = 40;
  ps->loop = true;
  ps->Stop(ParticleSystem::StopBehavior::StopEmittingAndClear);
  ps->Play();
  // 3 s at 30 a second would make 90 particles, so only the cap can hold the count at 40.
  engine.StepFrames(180);
  EXPECT_EQ(ps->particleCount(), 40);
}

TEST_F(Particles, LoopingSystemRunsWithoutReallocating) {
  ps->loop = true;
  ps->emissionRate = 50;
  ps->burstCount = 5;
  ps->startLifetime = 0.4f;
  ps->Play();
  // The storage may settle first; after that, neither its address nor its capacity may change.
  engine.StepFrames(10);
  const auto* storage = ps->particles().data();
  const size_t capacity = ps->particles().capacity();
  int64_t emittedBefore = ps->totalEmitted();
  engine.StepFrames(600);
  EXPECT_EQ(ps->particles().data(), storage);
  EXPECT_EQ(ps->particles().capacity(), capacity);
  // 10 s at 50 a second give about 500, and twenty cycles with a burst of 5 add about 100, so the
  // total clears 500 by a margin only if the bursts repeat.
  EXPECT_GT(ps->totalEmitted() - emittedBefore, 500) << "bursts repeat each cycle and emission goes on";
}

TEST_F(Particles, GravityAndWorldSpace) {
  ps->startSpeed = 0;
  ps->gravityModifier = 1;
  ps->Emit(1);
  EXPECT_FALSE(ps->isPlaying()) << "Emit puts particles out without playing";
  go->transform()->SetPosition(Vec3(10, 0, 0));  // the emitter moves; its particles do not
  engine.StepFrames(30);
  ASSERT_EQ(ps->particleCount(), 1);
  const Vec3 p = ps->particles()[0].position;
  EXPECT_NEAR(p.x, 0.0f, 1e-5f);
  // Half of g times 0.5 s squared is about 1.23 units. Moving in steps of 1/60 s can be off by
  // some 0.04, which the tolerance covers.
  EXPECT_NEAR(p.y, -0.5f * 9.81f * 0.25f, 0.05f);
}

TEST_F(Particles, ColourAppliesToNewParticlesAndTimeScaleZeroFreezes) {
  ps->startSpeed = 1;
  ps->Emit(2);
  // Colour is fixed when a particle is emitted, so the first two stay white.
  ps->startColor = Color(0, 0, 1, 1);
  ps->Emit(1);
  EXPECT_EQ(ps->particles()[0].color, Colors::White);
  EXPECT_EQ(ps->particles()[2].color, Color(0, 0, 1, 1));
  const Vec3 before = ps->particles()[0].position;
  Time::SetTimeScale(0);
  // Twice the lifetime in frames, yet no scaled time passes and nothing ages.
  engine.StepFrames(120);
  EXPECT_EQ(ps->particleCount(), 3);
  EXPECT_EQ(ps->particles()[0].position, before);
  Time::SetTimeScale(1);
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Particles, StopLetsParticlesFinishAndCopiesPlayOnAwake) {
  ps->emissionRate = 100;
  ps->loop = true;
  ps->Play();
  engine.StepFrames(6);
  ps->Stop();
  const int alive = ps->particleCount();
  EXPECT_GT(alive, 0);
  // Stop ends playing at once, even with particles alive, unlike a cycle that runs out by itself.
  EXPECT_FALSE(ps->isPlaying());
  // 12 frames in all are 0.2 s, too short for any particle to die, so a changed count could only
  // come from new emission.
  engine.StepFrames(6);
  EXPECT_EQ(ps->particleCount(), alive) << "no new particles, the old ones live on";

  GameObject* tpl = GameObject::CreateTemplate("splash");
  auto* t = tpl->AddComponent<ParticleSystem>();
  t->burstCount = 15;
  t->startColor = Color(0, 1, 0, 1);
  EXPECT_FALSE(t->isPlaying()) << "templates never play";
  // The copy plays and bursts inside Instantiate, taking the template's settings with it.
  auto* copy = Instantiate(tpl, Vec3(0, 0, 5), QuatIdentity())->GetComponent<ParticleSystem>();
  EXPECT_TRUE(copy->isPlaying());
  ASSERT_EQ(copy->particleCount(), 15);
  EXPECT_EQ(copy->particles()[0].color, Color(0, 1, 0, 1));
  EXPECT_EQ(t->particleCount(), 0);
}

}  // namespace
