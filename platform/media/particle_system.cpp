// Particle effects: emission cycles, world-space simulation, the draw list.

#include "platform/media/particle_system.h"

#include <cmath>

#include "platform/engine/time.h"
#include "platform/media/renderer.h"

namespace tv {

// Emits, moves and retires particles held in one flat list. Update passes scaled frame time to
// Simulate, which ages and moves the living particles first and then emits new ones, so newborns
// are not aged in the step that made them. Play, Emit and Simulate all emit through EmitBatch,
// which makes room and reads the object's pose once for the batch. playing_ outlasts emitting_
// while the last particles of a finished cycle fly.
ParticleSystem::ParticleSystem() : serial_(NextMediaSerial()) { rng_ = uint32_t(serial_ * 2654435761u) | 1u; }

ParticleSystem::ParticleSystem(const ParticleSystem& o) : Behaviour<ParticleSystem>(o), serial_(NextMediaSerial()) {
  // Setting the low bit keeps the seed nonzero; xorshift would stay at 0 forever.
  rng_ = uint32_t(serial_ * 2654435761u) | 1u;
  CopySettings(o);
}

ParticleSystem::~ParticleSystem() { ActiveList<ParticleSystem>::Remove(this); }

void ParticleSystem::CopySettings(const ParticleSystem& o) {
  startColor = o.startColor;
  startSize = o.startSize;
  startSpeed = o.startSpeed;
  startLifetime = o.startLifetime;
  duration = o.duration;
  loop = o.loop;
  playOnAwake = o.playOnAwake;
  emissionRate = o.emissionRate;
  burstCount = o.burstCount;
  gravityModifier = o.gravityModifier;
  maxParticles = o.maxParticles;
  shape = o.shape;
  shapeAngle = o.shapeAngle;
  shapeRadius = o.shapeRadius;
  speedVariation = o.speedVariation;
  endSizeFactor = o.endSizeFactor;
  fadeOut = o.fadeOut;
}

float ParticleSystem::Random01() {
  // xorshift32: the system's own sequence, independent of the game's generator.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result lies in 0 to just under 1 and cannot round
  // up to 1.
  return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Reserve(int atLeast) {
  if (particles_.capacity() >= size_t(atLeast)) return;
  // A burst of 20 with 10 per second living 5 s asks for 20 + 50 + 1 = 71 places, before the
  // maxParticles cap.
  const int steady = burstCount + int(std::ceil(std::max(0.0f, emissionRate) * std::max(0.0f, startLifetime))) + 1;
  const int want = std::min(std::max(maxParticles, 0), std::max(steady, atLeast));
  if (want > 0) particles_.reserve(size_t(want));
}

void ParticleSystem::EmitOne(const Vec3& origin, const Quat& rotation) {
  // Past the cap a particle is dropped before any random number is drawn, and it is not counted in
  // totalEmitted_.
  if (int(particles_.size()) >= maxParticles) return;
  Vec3 dir;
  const float phi = Random01() * 2.0f * kPi;
  if (shape == Shape::Sphere) {
    // Drawing the height evenly, not the angle, spreads directions evenly over the sphere instead
    // of crowding the poles.
    const float z = Random01() * 2.0f - 1.0f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    dir = Vec3(r * std::cos(phi), z, r * std::sin(phi));
  } else {
    // Uniform over the cap around +Y of the given half-angle.
    const float cosMax = std::cos(std::clamp(shapeAngle, 0.0f, 180.0f) * kDeg2Rad);
    const float c = 1.0f - Random01() * (1.0f - cosMax);
    const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    dir = Vec3(s * std::cos(phi), c, s * std::sin(phi));
  }
  dir = rotation * dir;
  const float variation = std::clamp(speedVariation, 0.0f, 1.0f) * (Random01() * 2.0f - 1.0f);
  Particle p;
  p.position = origin + dir * shapeRadius;
  p.velocity = dir * (startSpeed * (1.0f + variation));
  p.color = p.startColor = startColor;
  p.size = p.startSize = startSize;
  p.age = 0;
  // The floor keeps Simulate's age / lifetime from dividing by zero.
  p.lifetime = std::max(startLifetime, 1e-4f);
  particles_.push_back(p);
  ++totalEmitted_;
}

void ParticleSystem::EmitBatch(int count) {
  if (count <= 0) return;
  Reserve(std::min(count, maxParticles));
  Vec3 origin(0);
  Quat rotation = QuatIdentity();
  if (gameObject()) {
    origin = transform()->position();
    rotation = transform()->rotation();
  }
  for (int i = 0; i < count; ++i) EmitOne(origin, rotation);
}

void ParticleSystem::Emit(int count) { EmitBatch(count); }

void ParticleSystem::Play() {
  // Both flags are tested because a finished cycle with particles still in flight has playing_ set
  // and emitting_ clear, and may start again.
  if (playing_ && emitting_) return;  // already playing: Play does not restart it
  playing_ = true;
  emitting_ = true;
  cycleTime_ = 0;
  emitDebt_ = 0;
  Reserve(1);
  EmitBatch(burstCount);
}

void ParticleSystem::Stop(StopBehavior behavior) {
  playing_ = false;
  emitting_ = false;
  if (behavior == StopBehavior::StopEmittingAndClear) Clear();
}

void ParticleSystem::Clear() { particles_.clear(); }

bool ParticleSystem::isPlaying() const { return playing_; }

ParticleSystemRenderer* ParticleSystem::particleRenderer() const { return GetComponent<ParticleSystemRenderer>(); }

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  const Vec3 gravity(0, -9.81f * gravityModifier, 0);
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last particle now sits at index i and has not been stepped yet, so the loop continues
      // without advancing i.
      p = particles_.back();  // order does not matter for drawing; removal stays O(1)
      particles_.pop_back();
      continue;
    }
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    const float t = p.age / p.lifetime;
    // With start size 2 and endSizeFactor 0.5, halfway through life the size is 2 * 0.75 = 1.5.
    p.size = p.startSize * LerpUnclamped(1.0f, endSizeFactor, t);
    p.color = p.startColor;
    if (fadeOut) p.color.w *= 1.0f - t;  // alpha
    ++i;
  }
  if (emitting_) {
    cycleTime_ += dt;
    emitDebt_ += std::max(0.0f, emissionRate) * dt;
    const int n = int(emitDebt_);
    // The fraction is carried over: 10 per second at dt 0.25 owes 2.5, emits 2 and keeps 0.5, so
    // the next step emits 3.
    emitDebt_ -= float(n);
    EmitBatch(n);
    if (cycleTime_ >= duration) {
      if (loop && duration > 0) {
        // A long step wraps once and bursts once: with duration 1, a cycle time of 2.5 becomes 0.5
        // and the cycles skipped in between give no burst.
        cycleTime_ = std::fmod(cycleTime_, duration);
        EmitBatch(burstCount);
      } else {
        emitting_ = false;
      }
    }
  }
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::OnEnable() {
  ActiveList<ParticleSystem>::Add(this);
  if (playOnAwake) Play();
}

// Particles and play state are kept, so enabling the system again in mid-cycle resumes it, and
// Play from playOnAwake then changes nothing.
void ParticleSystem::OnDisable() { ActiveList<ParticleSystem>::Remove(this); }

// A stopped system with no particles has nothing to simulate, whatever the step.
void ParticleSystem::Update() {
  if (particles_.empty() && !emitting_ && !playing_) return;
  Simulate(Time::deltaTime());
}

}  // namespace tv
