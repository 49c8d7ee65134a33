#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace tv {

Bounds WorldShape::bounds() const {
  switch (kind) {
    case Kind::Sphere:
      return {center - Vec3(radius), center + Vec3(radius)};
    case Kind::Box: {
      glm::mat3 r = glm::mat3_cast(rotation);
      Vec3 e(0);
      for (int axis = 0; axis < 3; ++axis) e += glm::abs(r[axis]) * halfExtents[axis];
      return {center - e, center + e};
    }
    case Kind::Capsule:
      return {glm::min(a, b) - Vec3(radius), glm::max(a, b) + Vec3(radius)};
  }
  return {};
}

Collider::Collider() {
  world_ = PhysicsWorld::Find();
  if (world_) world_->Register(this);
}

Collider::Collider(const Collider& other) : Component(other), isTrigger(other.isTrigger), center(other.center) {
  world_ = PhysicsWorld::Find();
  if (world_) world_->Register(this);
}

Collider::~Collider() {
  if (world_) world_->Unregister(this);
}

int Collider::layer() const { return gameObject() ? gameObject()->layer.value() : 0; }

Rigidbody* Collider::attachedRigidbody() const {
  return gameObject() ? gameObject()->GetComponent<Rigidbody>() : nullptr;
}

namespace {

struct Pose {
  Vec3 origin;  // world position of the collider's centre
  Quat rotation;
  Vec3 scale;  // absolute lossy scale
};

Pose PoseOf(const Collider& c) {
  const Transform* t = c.transform();
  if (!t) return {c.center, QuatIdentity(), Vec3(1)};
  return {t->TransformPoint(c.center), t->rotation(), glm::abs(t->lossyScale())};
}

float MaxComponent(const Vec3& v) { return std::max({v.x, v.y, v.z}); }

}  // namespace

WorldShape SphereCollider::ComputeWorldShape() const {
  Pose p = PoseOf(*this);
  WorldShape s;
  s.kind = WorldShape::Kind::Sphere;
  s.center = p.origin;
  s.rotation = p.rotation;
  s.radius = std::abs(radius) * MaxComponent(p.scale);
  return s;
}

WorldShape BoxCollider::ComputeWorldShape() const {
  Pose p = PoseOf(*this);
  WorldShape s;
  s.kind = WorldShape::Kind::Box;
  s.center = p.origin;
  s.rotation = p.rotation;
  s.halfExtents = glm::abs(size) * p.scale * 0.5f;
  return s;
}

WorldShape CapsuleCollider::ComputeWorldShape() const {
  Pose p = PoseOf(*this);
  int axis = std::clamp(direction, 0, 2);
  int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
  WorldShape s;
  s.kind = WorldShape::Kind::Capsule;
  s.center = p.origin;
  s.rotation = p.rotation;
  s.radius = std::abs(radius) * std::max(p.scale[o1], p.scale[o2]);
  float h = std::max(std::abs(height) * p.scale[axis], 2 * s.radius);
  Vec3 local(0);
  local[axis] = 1;
  Vec3 along = p.rotation * local * (h * 0.5f - s.radius);
  s.a = p.origin - along;
  s.b = p.origin + along;
  return s;
}

}  // namespace tv
