#pragma once
// Rigid bodies: objects the physics step moves. Each step a non-kinematic body on an active object
// gains gravity (when useGravity) and the accelerations of the forces added since the last step,
// loses speed to drag, and moves by its velocity. There is no collision response: bodies fly and
// fall. A body on an object also makes that object's colliders report trigger contacts (see
// physics.h); kinematic bodies count for that too.

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace tv {

class PhysicsWorld;

enum class ForceMode {
  Force,           // continuous, mass-dependent: applied over the next step as force / mass
  Impulse,         // instant, mass-dependent: velocity += force / mass
  VelocityChange,  // instant, mass-independent: velocity += force
  Acceleration,    // continuous, mass-independent: applied over the next step as an acceleration
};

class Rigidbody : public Behaviour<Rigidbody> {
 public:
  Rigidbody();
  Rigidbody(const Rigidbody& other);
  ~Rigidbody() override;
  Rigidbody& operator=(const Rigidbody&) = delete;

  Vec3 velocity{0};
  bool useGravity = true;
  // Moved only by its transform; still counts as a body for trigger contacts.
  bool isKinematic = false;
  // Must be positive; AddForce treats anything smaller than 1e-6 as 1e-6.
  float mass = 1.0f;
  // Linear drag per second: each step velocity *= max(0, 1 - drag * dt).
  float drag = 0.0f;

  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  // Moves the object right away (the next query sync sees it).
  void MovePosition(const Vec3& position);

  // The acceleration waiting for the next step (forces and accelerations added since the last one).
  Vec3 pendingAcceleration() const { return pendingAcceleration_; }

 private:
  friend class PhysicsWorld;
  void Integrate(float dt, const Vec3& gravity);
  PhysicsWorld* world_ = nullptr;
  Vec3 pendingAcceleration_{0};
};

}  // namespace tv
