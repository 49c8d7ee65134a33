/*
 * Keeps each body registered with the physics world from construction to destruction, and turns
 * added forces into velocity, either at once or through an acceleration that the next integration
 * step spends.
 */
#include "platform/physics/rigidbody.h"

#include <algorithm>

#include "platform/physics/physics_world.h"

namespace tv {

Rigidbody::Rigidbody() {
  world_ = PhysicsWorld::Find();
  if (world_) world_->Register(this);
}

Rigidbody::Rigidbody(const Rigidbody& other)
    : Behaviour<Rigidbody>(other),
      velocity(other.velocity),
      useGravity(other.useGravity),
      isKinematic(other.isKinematic),
      mass(other.mass),
      drag(other.drag) {
  // pendingAcceleration_ is left out of the copy, so a clone starts without the forces still
  // waiting on its source.
  world_ = PhysicsWorld::Find();
  if (world_) world_->Register(this);
}

Rigidbody::~Rigidbody() {
  if (world_) world_->Unregister(this);
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  float m = std::max(mass, 1e-6f);
  switch (mode) {
    case ForceMode::Force:
      pendingAcceleration_ += force / m;
      break;
    case ForceMode::Acceleration:
      pendingAcceleration_ += force;
      break;
    case ForceMode::Impulse:
      velocity += force / m;
      break;
    case ForceMode::VelocityChange:
      velocity += force;
      break;
  }
}

void Rigidbody::MovePosition(const Vec3& position) {
  if (Transform* t = transform()) t->SetPosition(position);
}

void Rigidbody::Integrate(float dt, const Vec3& gravity) {
  if (dt <= 0) return;
  if (isKinematic) {
    pendingAcceleration_ = Vec3(0);
    return;
  }
  velocity += ((useGravity ? gravity : Vec3(0)) + pendingAcceleration_) * dt;
  pendingAcceleration_ = Vec3(0);
  // Clamped at 0 so strong drag stops a body instead of reversing it: drag 20 with dt 0.1 would
  // otherwise give a factor of -1.
  if (drag > 0) velocity *= std::max(0.0f, 1.0f - drag * dt);
  if (velocity != Vec3(0)) {
    Transform* t = transform();
    t->SetPosition(t->position() + velocity * dt);
  }
}

}  // namespace tv
