#include "platform/physics/collider.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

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

// Every test made, without a branch between them (they almost always pass).
inline bool Within(const Vec3& v, float limit) {
  return (std::abs(v.x) <= limit) & (std::abs(v.y) <= limit) & (std::abs(v.z) <= limit);
}

inline bool Bounded(const Quat& q, const Vec3& scale, const Vec3& position) {
  return (std::abs(q.w) <= 2) & (std::abs(q.x) <= 2) & (std::abs(q.y) <= 2) & (std::abs(q.z) <= 2) &
         Within(scale, 1e30f) & Within(position, 3e38f);
}

// A collider centred on a root object that moves (a runner, an enemy): the world centre is the
// object's position, to the bit. The world matrix's product with (0, 0, 0, 1) adds only zeros to
// the translation column (x + 0 for each component, so a -0 reads +0), as long as every entry of
// the matrix is finite, which bounded rotation and scale components guarantee. So the moved
// colliders' sync skips building the matrix; anything else takes the matrix.
bool RootCentre(const Transform& t, const Vec3& center, Vec3* out) {
  if (t.parent() || center != Vec3(0)) return false;
  const Vec3 p = t.localPosition();
  if (!Bounded(t.localRotation(), t.localScale(), p)) return false;
  *out = p + Vec3(0.0f);
  return true;
}

// A collider centred on a child object (a runner in its squad): the world centre is the parent's
// world matrix P times the local position, as the world matrix W = P * L works it out. L's last
// column is (p + 0, 1) (the translation's product with the rotation), so W's is
// ((P0 * x + P1 * y) + P2 * z) + P3 in the order of the matrix product, and the signs of zeros in
// (x, y, z) cannot reach it: they only change zero terms, and the sum ends with P3, which (like the
// last column of every world matrix: a root's is its p + 0) never holds a -0. The product with
// (0, 0, 0, 1) then adds to each entry three products of W's other columns with 0, signed zeros that
// leave an entry other than -0 as it is, as long as those columns are finite: bounded local rotation
// and scale components, parent entries of at most 10^6 and a finite parent position guarantee that.
bool ParentBounded(const Mat4& m) {
  return Within(Vec3(m[0]), 1e6f) & Within(Vec3(m[1]), 1e6f) & Within(Vec3(m[2]), 1e6f) & Within(Vec3(m[3]), 3e38f);
}

// The child's centre from its parent's world matrix m (ParentBounded(m) in `bounded`).
bool ChildCentreIn(const Transform& t, const Vec3& center, const Mat4& m, bool bounded, Vec3* out) {
  if (center != Vec3(0)) return false;
  const Vec3 p = t.localPosition();
  if (!Bounded(t.localRotation(), t.localScale(), p) || !bounded) return false;
  const Vec3 w = ((Vec3(m[0]) * p.x + Vec3(m[1]) * p.y) + Vec3(m[2]) * p.z) + Vec3(m[3]);
  if (!Within(w, 3.4e38f)) return false;
  *out = w;
  return true;
}

bool ChildCentre(const Transform& t, const Vec3& center, Vec3* out) {
  const Transform* parent = t.parent();
  if (!parent || center != Vec3(0)) return false;
  const Mat4 m = parent->localToWorldMatrix();
  return ChildCentreIn(t, center, m, ParentBounded(m), out);
}

Pose PoseOf(const Collider& c, const Transform* t) {
  if (!t) return {c.center, QuatIdentity(), Vec3(1)};
  Vec3 origin;
  if (!RootCentre(*t, c.center, &origin) && !ChildCentre(*t, c.center, &origin)) origin = t->TransformPoint(c.center);
  // rotation() and lossyScale() as their walk up the parents works them out (what they keep is
  // that walk's answer): a moved collider's kept ones are out of date anyway.
  Quat rotation = t->localRotation();
  Vec3 scale = t->localScale();
  for (const Transform* up = t->parent(); up; up = up->parent()) {
    rotation = up->localRotation() * rotation;
    scale *= up->localScale();
  }
  return {origin, rotation, glm::abs(scale)};
}

float MaxComponent(const Vec3& v) { return std::max({v.x, v.y, v.z}); }

}  // namespace

WorldShape SphereCollider::WorldShapeAt(const Transform* t) const {
  Pose p = PoseOf(*this, t);
  WorldShape s;
  s.kind = WorldShape::Kind::Sphere;
  s.center = p.origin;
  s.rotation = p.rotation;
  s.radius = std::abs(radius) * MaxComponent(p.scale);
  return s;
}

void Collider::SyncShape(const Transform* t, WorldShape* shape, Bounds* bounds) const {
  ::new (static_cast<void*>(shape)) WorldShape(WorldShapeAt(t));
  ::new (static_cast<void*>(bounds)) Bounds(shape->bounds());
}

// WorldShapeAt's sphere, and WorldShape::bounds() of it from the same values.
void SphereCollider::SyncShape(const Transform* t, WorldShape* shape, Bounds* bounds) const {
  const Pose p = PoseOf(*this, t);
  const float r = std::abs(radius) * MaxComponent(p.scale);
  ::new (static_cast<void*>(shape)) WorldShape();
  shape->kind = WorldShape::Kind::Sphere;
  shape->center = p.origin;
  shape->rotation = p.rotation;
  shape->radius = r;
  ::new (static_cast<void*>(bounds)) Bounds{p.origin - Vec3(r), p.origin + Vec3(r)};
}

bool SiblingPose::Take(const Transform* parent) {
  parent_ = nullptr;
  int depth = 0;
  bool unturned = true;
  for (const Transform* up = parent; up; up = up->parent()) {
    if (depth == kMaxDepth) return false;
    const Quat q = up->localRotation();
    unturned = unturned && std::bit_cast<uint32_t>(q.w) == std::bit_cast<uint32_t>(1.0f) &&
               std::bit_cast<uint32_t>(q.x) == 0 && std::bit_cast<uint32_t>(q.y) == 0 && std::bit_cast<uint32_t>(q.z) == 0;
    rotations_[size_t(depth)] = q;
    scales_[size_t(depth)] = up->localScale();
    ++depth;
  }
  depth_ = depth;
  unturned_ = unturned;
  matrix_ = parent->localToWorldMatrix();
  bounded_ = ParentBounded(matrix_);
  parent_ = parent;
  return true;
}

// PoseOf and SphereCollider::SyncShape with the parent's part read once: the same values in the
// same operations (ChildCentre's tests all made, then its sum kept or the matrix taken).
void SiblingPose::SyncSphere(const SphereCollider& c, const Transform* t, WorldShape* shape, Bounds* bounds) const {
  const Vec3 p = t->localPosition();
  Quat rotation = t->localRotation();
  Vec3 scale = t->localScale();
  const Mat4& m = matrix_;
  const Vec3 w = ((Vec3(m[0]) * p.x + Vec3(m[1]) * p.y) + Vec3(m[2]) * p.z) + Vec3(m[3]);
  const bool child = bounded_ & (c.center == Vec3(0)) & Bounded(rotation, scale, p) & Within(w, 3.4e38f);
  const Vec3 origin = child ? w : t->TransformPoint(c.center);
  // (1, +0, +0, +0) * q is q itself when every component of q is finite and none is -0: each
  // component of the product is q's own (1 times it) plus or minus products of +0, signed zeros
  // that leave a finite value other than -0 as it is. So under unturned ancestors such a rotation
  // is its own world rotation, as the walk works it out.
  const auto plain = [](float f) {
    const uint32_t b = std::bit_cast<uint32_t>(f);
    return (b != 0x80000000u) & ((b & 0x7f800000u) != 0x7f800000u);
  };
  const bool keep = unturned_ & plain(rotation.w) & plain(rotation.x) & plain(rotation.y) & plain(rotation.z);
  if (!keep)
    for (int k = 0; k < depth_; ++k) rotation = rotations_[size_t(k)] * rotation;
  for (int k = 0; k < depth_; ++k) scale *= scales_[size_t(k)];
  // MaxComponent: the first of the largest.
  const Vec3 a = glm::abs(scale);
  float largest = a.x;
  if (largest < a.y) largest = a.y;
  if (largest < a.z) largest = a.z;
  const float r = std::abs(c.radius) * largest;
  ::new (static_cast<void*>(shape)) WorldShape();
  shape->kind = WorldShape::Kind::Sphere;
  shape->center = origin;
  shape->rotation = rotation;
  shape->radius = r;
  ::new (static_cast<void*>(bounds)) Bounds{origin - Vec3(r), origin + Vec3(r)};
}

WorldShape BoxCollider::WorldShapeAt(const Transform* t) const {
  Pose p = PoseOf(*this, t);
  WorldShape s;
  s.kind = WorldShape::Kind::Box;
  s.center = p.origin;
  s.rotation = p.rotation;
  s.halfExtents = glm::abs(size) * p.scale * 0.5f;
  return s;
}

WorldShape CapsuleCollider::WorldShapeAt(const Transform* t) const {
  Pose p = PoseOf(*this, t);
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
