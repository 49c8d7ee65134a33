#pragma once
// Particle effects, headless: a simulated list of particles the desktop draws as billboards.
//
// Particles live in world space: they are born at the object's world position (spread over a
// sphere or a cone around the object's up axis, `shapeRadius` from the centre) and fly on their
// own after that, so an effect detached from a dying runner keeps its shape. Time is scaled frame
// time: at time scale 0 everything holds still.
//
// Play() starts a cycle of `duration` seconds: `burstCount` particles at once, then `emissionRate`
// per second; a looping system starts a new cycle (burst included) when one ends. Play() on a
// system still inside its cycle changes nothing; once the cycle is over (its last particles may
// still be flying) it starts a new one, burst included, so a replayed explosion bursts again. Stop() stops
// emitting (the particles in flight finish their lives) or, with StopEmittingAndClear, removes
// them too. Emit(n) puts out n particles now, playing or not. isPlaying() is true from Play()
// until Stop(), or until a non-looping cycle has ended and its last particle has died.
// `playOnAwake` plays when the component is enabled (object creation or activation).
//
// The particle count is capped at `maxParticles`; the list reserves its room on the first emission
// (enough for a burst plus one lifetime of steady emission, within the cap), so a playing system
// allocates nothing per frame. Spread and speed variation come from the system's own generator,
// seeded from its creation order, so effects never draw on the game's random sequence.

#include <cstdint>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/media/active_list.h"

namespace tv {

class ParticleSystemRenderer;

class ParticleSystem : public Behaviour<ParticleSystem> {
 public:
  struct Particle {
    Vec3 position{0};
    Vec3 velocity{0};
    Color color{1};
    float size = 1;
    float age = 0;
    float lifetime = 1;
    Color startColor{1};  // at birth (colour and size change over the life from these)
    float startSize = 1;
  };
  enum class Shape { Sphere, Cone };
  enum class StopBehavior { StopEmitting, StopEmittingAndClear };

  Color startColor = Colors::White;
  float startSize = 1.0f;
  float startSpeed = 5.0f;
  float startLifetime = 5.0f;
  float duration = 5.0f;
  bool loop = true;
  bool playOnAwake = true;
  float emissionRate = 10.0f;  // particles per second
  int burstCount = 0;          // particles at the start of each cycle
  float gravityModifier = 0;   // times 9.81 units/s² downwards
  int maxParticles = 1000;
  Shape shape = Shape::Sphere;
  float shapeAngle = 25.0f;   // cone half-angle, degrees
  float shapeRadius = 0.0f;   // birth distance from the centre
  float speedVariation = 0;   // 0..1: speed drawn from startSpeed * [1 - v, 1 + v]
  float endSizeFactor = 1;    // size at death relative to the start size (linear over the life)
  bool fadeOut = false;       // alpha falls to 0 over the life

  ParticleSystem();
  // A copy takes the settings, not the particles in flight nor the playing state.
  ParticleSystem(const ParticleSystem& o);
  ~ParticleSystem() override;

  void Play();
  void Stop(StopBehavior behavior = StopBehavior::StopEmitting);
  void Clear();
  void Emit(int count);
  bool isPlaying() const;
  bool isEmitting() const { return emitting_; }
  bool isStopped() const { return !isPlaying() && particles_.empty(); }
  // Seconds into the current cycle.
  float time() const { return cycleTime_; }

  const std::vector<Particle>& particles() const { return particles_; }
  int particleCount() const { return int(particles_.size()); }
  // Every particle emitted since creation (tests and probes).
  int64_t totalEmitted() const { return totalEmitted_; }

  // The renderer on the same object that holds the particles' material, if any.
  ParticleSystemRenderer* particleRenderer() const;

  // Advances the simulation by dt seconds (Update does this with scaled frame time).
  void Simulate(float dt);

  uint64_t serial() const { return serial_; }
  // Every enabled system on an active object, creation order.
  static const std::vector<ParticleSystem*>& Active() { return ActiveList<ParticleSystem>::items(); }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void CopySettings(const ParticleSystem& o);
  void EmitBatch(int count);
  void EmitOne(const Vec3& origin, const Quat& rotation);
  float Random01();
  void Reserve(int atLeast);

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  float cycleTime_ = 0;
  float emitDebt_ = 0;
  int64_t totalEmitted_ = 0;
  uint32_t rng_;
  uint64_t serial_;
};

}  // namespace tv
