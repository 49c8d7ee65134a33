#pragma once
// Exact shape tests used by the queries and the trigger step: sphere, oriented box and capsule,
// each against each, and rays against each. Touching (distance exactly zero) counts as overlap.

#include "platform/engine/math.h"
#include "platform/physics/collider.h"

namespace tv::geometry {

float SqDistPointSegment(const Vec3& p, const Vec3& a, const Vec3& b);
// Squared distance between segments p1..q1 and p2..q2.
float SqDistSegmentSegment(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2);
// Squared distance from p to an oriented box (zero inside).
float SqDistPointBox(const Vec3& p, const WorldShape& box);

bool SphereOverlaps(const Vec3& center, float radius, const WorldShape& shape);

// A shape tested against many spheres: its bounds and a box's inverse rotation worked out once.
// SphereOverlaps on it gives exactly the answer SphereOverlaps gives on the shape itself.
struct PreparedShape {
  WorldShape shape;
  Quat inverse{1, 0, 0, 0};
  Bounds bounds;
  bool unrotated = true;  // a box whose inverse rotation is exactly the identity
};
PreparedShape Prepare(const WorldShape& shape);

inline float SqDistPointBoxLocal(const Vec3& local, const Vec3& half) {
  Vec3 d = glm::max(glm::abs(local) - half, Vec3(0));
  return glm::dot(d, d);
}

inline bool SphereOverlaps(const Vec3& c, float radius, const PreparedShape& p) {
  if (p.shape.kind != WorldShape::Kind::Box) return SphereOverlaps(c, radius, p.shape);
  // The identity rotates a vector into itself exactly, so the unrotated box skips the product.
  const Vec3 local = p.unrotated ? c - p.shape.center : p.inverse * (c - p.shape.center);
  return SqDistPointBoxLocal(local, p.shape.halfExtents) <= radius * radius;
}
bool ShapesOverlap(const WorldShape& a, const WorldShape& b);
// Distance along the normalised `dir` from `origin` to the first contact with the shape, or a
// negative number when the ray misses. An origin inside the shape hits at distance 0.
float RayDistance(const Vec3& origin, const Vec3& dir, const WorldShape& shape);

}  // namespace tv::geometry
