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
bool ShapesOverlap(const WorldShape& a, const WorldShape& b);
// Distance along the normalised `dir` from `origin` to the first contact with the shape, or a
// negative number when the ray misses. An origin inside the shape hits at distance 0.
float RayDistance(const Vec3& origin, const Vec3& dir, const WorldShape& shape);

}  // namespace tv::geometry
