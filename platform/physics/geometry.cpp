/*
 * Answers overlap questions by comparing a squared distance with a squared radius, so no square
 * root is taken; only two boxes need a separating axis test. A sphere or capsule is treated as a
 * point or segment with a radius, and boxes are handled in a box's own frame, where the faces line
 * up with the axes. ShapesOverlap and RayDistance pick the routine from the shape kinds. The
 * routines share no state, so they can be called in any order.
 */
#include "platform/physics/geometry.h"

#include <algorithm>
#include <cmath>

namespace tv::geometry {
namespace {

using Kind = WorldShape::Kind;

// The segment's squared distance to a box is convex along the segment, so a golden-section
// search finds its minimum; 40 rounds shrink the interval below float precision.
float SqDistSegmentBox(const Vec3& a, const Vec3& b, const WorldShape& box) {
  Quat inv = glm::inverse(box.rotation);
  Vec3 la = inv * (a - box.center), lb = inv * (b - box.center);
  // The parameter runs from 0 at a to 1 at b, measured in the box's frame, where the box is
  // centred on the origin.
  auto f = [&](float t) { return SqDistPointBoxLocal(la + (lb - la) * t, box.halfExtents); };
  const float g = 0.6180339887f;
  float lo = 0, hi = 1;
  float x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  float f1 = f(x1), f2 = f(x2);
  for (int i = 0; i < 40 && hi - lo > 1e-7f; ++i) {
    // Each round keeps one inner point and evaluates only one new one. On [0, 1] the points are
    // about 0.382 and 0.618; if the first is lower, hi becomes 0.618 and 0.382 is already the new
    // x2, since 0.618 * 0.618 is about 0.382.
    if (f1 < f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = f(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = f(x2);
    }
  }
  // The inner points never land exactly on 0 or 1, so the ends are measured too, for a minimum at
  // a or b.
  return std::min({f(0), f(1), f1, f2});
}

bool BoxBox(const WorldShape& a, const WorldShape& b) {
  // Separating axis test over the 3 + 3 face normals and the 9 edge cross products.
  glm::mat3 ra = glm::mat3_cast(a.rotation), rb = glm::mat3_cast(b.rotation);
  glm::mat3 r, absR;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // r[j][i] is the cosine between a's axis i and b's axis j. The small term added to absR
      // keeps nearly parallel edges, whose cross product is almost zero, from reporting a gap that
      // is only rounding noise.
      r[j][i] = glm::dot(ra[i], rb[j]);
      absR[j][i] = std::abs(r[j][i]) + 1e-6f;
    }
  Vec3 d = b.center - a.center;
  Vec3 t(glm::dot(d, ra[0]), glm::dot(d, ra[1]), glm::dot(d, ra[2]));
  const Vec3& ea = a.halfExtents;
  const Vec3& eb = b.halfExtents;
  for (int i = 0; i < 3; ++i) {
    float rA = ea[i];
    float rB = eb[0] * absR[0][i] + eb[1] * absR[1][i] + eb[2] * absR[2][i];
    if (std::abs(t[i]) > rA + rB) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float rA = ea[0] * absR[j][0] + ea[1] * absR[j][1] + ea[2] * absR[j][2];
    float rB = eb[j];
    // t is held in a's frame, so r projects it onto b's axis j.
    float tj = t[0] * r[j][0] + t[1] * r[j][1] + t[2] * r[j][2];
    if (std::abs(tj) > rA + rB) return false;
  }
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float rA = ea[i1] * absR[j][i2] + ea[i2] * absR[j][i1];
      float rB = eb[j1] * absR[j2][i] + eb[j2] * absR[j1][i];
      float tl = std::abs(t[i2] * r[j][i1] - t[i1] * r[j][i2]);
      if (tl > rA + rB) return false;
    }
  }
  return true;
}

// Needs a unit d, since the quadratic leaves out its leading coefficient. From 5 away, aimed at
// the centre of a sphere of radius 1: cc = 24, b = -5, disc = 1, result 5 - 1 = 4.
float RaySphere(const Vec3& o, const Vec3& d, const Vec3& c, float radius) {
  Vec3 m = o - c;
  float cc = glm::dot(m, m) - radius * radius;
  if (cc <= 0) return 0;
  float b = glm::dot(m, d);
  // The origin is outside by now, so a ray heading away from the centre cannot hit.
  if (b > 0) return -1;
  float disc = b * b - cc;
  if (disc < 0) return -1;
  return -b - std::sqrt(disc);
}

float RayBox(const Vec3& o, const Vec3& d, const WorldShape& box) {
  Quat inv = glm::inverse(box.rotation);
  Vec3 lo = inv * (o - box.center), ld = inv * d;
  // Starting at 0 makes an origin inside the box return 0, and a box wholly behind the ray fails
  // because its tmax is negative.
  float tmin = 0, tmax = INFINITY;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces never crosses them, so it misses unless it already runs
    // between them; this also avoids dividing by almost zero.
    if (std::abs(ld[i]) < 1e-9f) {
      if (std::abs(lo[i]) > box.halfExtents[i]) return -1;
      continue;
    }
    float t1 = (-box.halfExtents[i] - lo[i]) / ld[i];
    float t2 = (box.halfExtents[i] - lo[i]) / ld[i];
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return -1;
  }
  return tmin;
}

float RayCapsule(const Vec3& o, const Vec3& d, const WorldShape& cap) {
  const float r = cap.radius;
  if (SqDistPointSegment(o, cap.a, cap.b) <= r * r) return 0;
  float best = -1;
  // Keeps the nearest contact and ignores the -1 that RaySphere returns for a miss.
  auto take = [&](float t) {
    if (t >= 0 && (best < 0 || t < best)) best = t;
  };
  take(RaySphere(o, d, cap.a, r));
  take(RaySphere(o, d, cap.b, r));
  Vec3 axis = cap.b - cap.a;
  float len2 = glm::dot(axis, axis);
  if (len2 > 1e-12f) {
    // The side: solve |(o + t d - a) x axis|^2 = r^2 |axis|^2 and keep hits between the caps.
    Vec3 m = o - cap.a;
    Vec3 dc = d - axis * (glm::dot(d, axis) / len2);
    Vec3 mc = m - axis * (glm::dot(m, axis) / len2);
    float qa = glm::dot(dc, dc), qb = 2 * glm::dot(dc, mc), qc = glm::dot(mc, mc) - r * r;
    float disc = qb * qb - 4 * qa * qc;
    // A ray along the axis has qa near zero and can only enter through an end sphere, which was
    // tried above.
    if (qa > 1e-12f && disc >= 0) {
      float t = (-qb - std::sqrt(disc)) / (2 * qa);
      float s = glm::dot(m + d * t, axis) / len2;
      if (s >= 0 && s <= 1) take(t);
    }
  }
  return best;
}

}  // namespace

float SqDistPointSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  // A segment of zero length is measured as the point a.
  float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  Vec3 d = p - (a + ab * t);
  return glm::dot(d, d);
}

float SqDistSegmentSegment(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2) {
  Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s, t;
  const float eps = 1e-12f;
  if (a <= eps && e <= eps) return glm::dot(r, r);
  if (a <= eps) {
    s = 0;
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    float c = glm::dot(d1, r);
    if (e <= eps) {
      t = 0;
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      float b = glm::dot(d1, d2);
      float denom = a * e - b * b;
      // Parallel segments have no single closest pair, so s starts at 0 and t is worked out from
      // it.
      s = denom > eps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // When t leaves the segment it is pinned to that end and s is solved again for it. For
      // (0,0,0)..(2,0,0) against (3,1,0)..(3,3,0), t = -2 / 4 = -0.5 becomes 0, s clamps to 1, and
      // the squared distance is 2.
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  Vec3 diff = (p1 + d1 * s) - (p2 + d2 * t);
  return glm::dot(diff, diff);
}

float SqDistPointBox(const Vec3& p, const WorldShape& box) {
  return SqDistPointBoxLocal(glm::inverse(box.rotation) * (p - box.center), box.halfExtents);
}

PreparedShape Prepare(const WorldShape& shape) {
  PreparedShape p;
  p.shape = shape;
  p.bounds = shape.bounds();
  p.inverse = glm::inverse(shape.rotation);
  // The comparison is exact on purpose: a rotation that is merely close to the identity must still
  // go through the product, or the prepared answer could differ from the plain one.
  p.unrotated = p.inverse.w == 1 && p.inverse.x == 0 && p.inverse.y == 0 && p.inverse.z == 0;
  return p;
}

bool SphereOverlaps(const Vec3& c, float radius, const WorldShape& s) {
  switch (s.kind) {
    case Kind::Sphere: {
      float rr = radius + s.radius;
      Vec3 d = c - s.center;
      return glm::dot(d, d) <= rr * rr;
    }
    case Kind::Box:
      return SqDistPointBox(c, s) <= radius * radius;
    case Kind::Capsule: {
      float rr = radius + s.radius;
      return SqDistPointSegment(c, s.a, s.b) <= rr * rr;
    }
  }
  return false;
}

bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
  // Spheres are taken out first, so the lines below see only capsules and boxes, and the last one
  // only two boxes. SqDistSegmentBox wants the box last, hence the swapped arguments when b is the
  // capsule.
  if (a.kind == Kind::Sphere) return SphereOverlaps(a.center, a.radius, b);
  if (b.kind == Kind::Sphere) return SphereOverlaps(b.center, b.radius, a);
  if (a.kind == Kind::Capsule && b.kind == Kind::Capsule) {
    float rr = a.radius + b.radius;
    return SqDistSegmentSegment(a.a, a.b, b.a, b.b) <= rr * rr;
  }
  if (a.kind == Kind::Capsule) return SqDistSegmentBox(a.a, a.b, b) <= a.radius * a.radius;
  if (b.kind == Kind::Capsule) return SqDistSegmentBox(b.a, b.b, a) <= b.radius * b.radius;
  return BoxBox(a, b);
}

float RayDistance(const Vec3& origin, const Vec3& dir, const WorldShape& s) {
  switch (s.kind) {
    case Kind::Sphere:
      return RaySphere(origin, dir, s.center, s.radius);
    case Kind::Box:
      return RayBox(origin, dir, s);
    case Kind::Capsule:
      return RayCapsule(origin, dir, s);
  }
  return -1;
}

}  // namespace tv::geometry
