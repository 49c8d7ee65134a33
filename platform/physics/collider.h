#pragma once
// Colliders: the shapes the physics world knows. A collider is a component; its object's layer is
// its layer, Component::SetEnabled switches it on and off, and its world shape follows the object's
// transform (position, rotation and lossy scale) as of the last grid sync (see physics.h).
//
// Concrete shapes derive through Behaviour<...> so they copy with their templates. Every collider
// registers with the running engine's physics world when it is constructed (a copy registers as a
// new collider with a later creation index) and leaves it when it is destroyed.

#include <array>
#include <cstdint>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace tv {

class PhysicsWorld;
class Rigidbody;

// An axis-aligned box in world space.
struct Bounds {
  Vec3 min{0};
  Vec3 max{0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  bool Intersects(const Bounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
           min.z <= o.max.z && max.z >= o.min.z;
  }
};

// A collider's shape placed in the world. Spheres use `center` and `radius`; boxes use `center`,
// `rotation` and `halfExtents`; capsules use the segment `a`..`b` and `radius`.
struct WorldShape {
  enum class Kind { Sphere, Box, Capsule };
  Kind kind = Kind::Sphere;
  Vec3 center{0};
  Quat rotation{1, 0, 0, 0};
  Vec3 halfExtents{0};
  Vec3 a{0}, b{0};
  float radius = 0;

  Bounds bounds() const;
};

class Collider : public Component {
 public:
  ~Collider() override;
  Collider& operator=(const Collider&) = delete;

  // A trigger reports contacts (OnTriggerEnter) instead of taking part in collisions.
  Watched<bool> isTrigger = false;
  // Offset of the shape from the object's origin, in the object's local space.
  Vec3 center{0};

  // The object's layer.
  int layer() const;
  // The shape in the world, computed now from the transform.
  WorldShape ComputeWorldShape() const { return WorldShapeAt(transform()); }
  // The local fields the world shape is made from (the centre, then the kind's own: radius; size;
  // radius, height and direction), compared from sync to sync to tell an edit made with no move.
  virtual std::array<float, 7> LocalParams() const { return {center.x, center.y, center.z, 0, 0, 0, 0}; }
  // World-space bounding box of ComputeWorldShape().
  Bounds bounds() const { return ComputeWorldShape().bounds(); }
  // The Rigidbody on this collider's object, if any.
  Rigidbody* attachedRigidbody() const;
  // Position in creation order: results of queries come in this order.
  uint64_t creationIndex() const { return creationIndex_; }

 protected:
  Collider();
  Collider(const Collider& other);
  // ComputeWorldShape() from the collider's transform t (null when it has no object).
  virtual WorldShape WorldShapeAt(const Transform* t) const = 0;
  // WorldShapeAt(t) into *shape and its bounds() into *bounds, for the grid sync. A kind may work
  // the bounds out from the values it has just stored (the same operations, the same bits) rather
  // than read them back from memory written a moment before.
  virtual void SyncShape(const Transform* t, WorldShape* shape, Bounds* bounds) const;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  uint32_t proxy_ = UINT32_MAX;
  uint64_t creationIndex_ = 0;
};

class SphereCollider : public Behaviour<SphereCollider, Collider> {
 public:
  SphereCollider() = default;
  SphereCollider(const SphereCollider&) = default;
  // Scaled by the largest axis of the object's lossy scale.
  float radius = 0.5f;
  WorldShape WorldShapeAt(const Transform* t) const override;
  void SyncShape(const Transform* t, WorldShape* shape, Bounds* bounds) const override;
  std::array<float, 7> LocalParams() const override { return {center.x, center.y, center.z, radius, 0, 0, 0}; }
};

// What the grid sync reads of a parent many moved children share (a squad's runners): its world
// matrix and its ancestors' local rotations and scales, read once for all of them while no
// transform moves (the sync moves none). Taken for no parent, it stands for root objects.
class SiblingPose {
 public:
  // False for a chain of more than kMaxDepth ancestors (their children take the general way).
  bool Take(const Transform* parent);
  // Taken for this parent (nullptr: root objects).
  bool Holds(const Transform* parent) const { return taken_ && parent_ == parent; }
  // SphereCollider::SyncShape of up to kLanes spheres (of that very class) on children of the
  // parent taken (or root objects): the same bits.
  static constexpr int kLanes = 4;
  void SyncSpheres(int n, const SphereCollider* const* c, const Transform* const* t, WorldShape* const* shape,
                   Bounds* const* bounds) const;

 private:
  static constexpr int kMaxDepth = 8;
  bool taken_ = false;
  const Transform* parent_ = nullptr;
  Mat4 matrix_{1.0f};
  bool bounded_ = false;  // the matrix's entries within the bounds the child centre's sum needs
  int depth_ = 0;
  bool unturned_ = false;  // every ancestor's local rotation is exactly (1, +0, +0, +0)
  std::array<Quat, kMaxDepth> rotations_{};  // parent first
  std::array<Vec3, kMaxDepth> scales_{};
};

class BoxCollider : public Behaviour<BoxCollider, Collider> {
 public:
  BoxCollider() = default;
  BoxCollider(const BoxCollider&) = default;
  // Full edge lengths in local space, scaled per axis by the lossy scale.
  Vec3 size{1};
  WorldShape WorldShapeAt(const Transform* t) const override;
  std::array<float, 7> LocalParams() const override { return {center.x, center.y, center.z, size.x, size.y, size.z, 0}; }
};

class CapsuleCollider : public Behaviour<CapsuleCollider, Collider> {
 public:
  CapsuleCollider() = default;
  CapsuleCollider(const CapsuleCollider&) = default;
  // Radius scaled by the larger of the two cross axes; height (end to end, caps included, never
  // less than twice the radius) scaled by the axis it runs along.
  float radius = 0.5f;
  float height = 2.0f;
  // Axis the capsule runs along in local space: 0 = X, 1 = Y, 2 = Z.
  int direction = 1;
  WorldShape WorldShapeAt(const Transform* t) const override;
  std::array<float, 7> LocalParams() const override {
    return {center.x, center.y, center.z, radius, height, float(direction), 0};
  }
};

}  // namespace tv
