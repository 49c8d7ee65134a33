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

bool ChildCentre(const Transform& t, const Vec3& center, Vec3* out) {
  const Transform* parent = t.parent();
  if (!parent || center != Vec3(0)) return false;
  const Vec3 p = t.localPosition();
  if (!Bounded(t.localRotation(), t.localScale(), p)) return false;
  const Mat4 m = parent->localToWorldMatrix();
  if (!ParentBounded(m)) return false;
  const Vec3 w = ((Vec3(m[0]) * p.x + Vec3(m[1]) * p.y) + Vec3(m[2]) * p.z) + Vec3(m[3]);
  if (!Within(w, 3.4e38f)) return false;
  *out = w;
  return true;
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
  taken_ = false;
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
  if (parent) {
    matrix_ = parent->localToWorldMatrix();
    bounded_ = ParentBounded(matrix_);
  }
  parent_ = parent;
  taken_ = true;
  return true;
}

namespace {
// Four lanes of IEEE single precision: each lane's + - * and comparisons are the scalar ones.
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
inline F4 Splat(float f) { return F4{f, f, f, f}; }
inline I4 Splat4i(int32_t i) { return I4{i, i, i, i}; }
inline F4 Abs4(F4 v) { return (F4)((I4)v & Splat4i(0x7fffffff)); }
inline F4 Select(I4 mask, F4 a, F4 b) { return (F4)(((I4)a & mask) | ((I4)b & ~mask)); }
// glm::abs: x >= 0 ? x : -x (a -0 stays -0, a NaN changes sign).
inline F4 GlmAbs4(F4 v) { return Select(v >= Splat(0.0f), v, -v); }
inline bool AllLanes(I4 m) { return (m[0] & m[1] & m[2] & m[3]) != 0; }
// Within and Bounded, lane by lane.
inline I4 Within4(F4 x, F4 y, F4 z, float limit) {
  const F4 l = Splat(limit);
  return (Abs4(x) <= l) & (Abs4(y) <= l) & (Abs4(z) <= l);
}
// A finite component that is not -0.
inline I4 Plain4(F4 v) {
  const I4 b = (I4)v;
  return (b != Splat4i(int32_t(0x80000000u))) & ((b & Splat4i(0x7f800000)) != Splat4i(0x7f800000));
}
}  // namespace

// PoseOf and SphereCollider::SyncShape for up to four children (or roots), the parent's part read once:
// the same values in the same operations, lane by lane (ChildCentre's tests all made, then its sum
// kept or the matrix taken).
void SiblingPose::SyncSpheres(int n, const SphereCollider* const* c, const Transform* const* t,
                              WorldShape* const* shape, Bounds* const* bounds) const {
  // The lanes past n repeat the first and are not stored.
  F4 px, py, pz, qw, qx, qy, qz, sx, sy, sz, cx, cy, cz, radius;
  for (int l = 0; l < kLanes; ++l) {
    const int k = l < n ? l : 0;
    const Vec3 p = t[k]->localPosition();
    const Quat q = t[k]->localRotation();
    const Vec3 sc = t[k]->localScale();
    px[l] = p.x, py[l] = p.y, pz[l] = p.z;
    qw[l] = q.w, qx[l] = q.x, qy[l] = q.y, qz[l] = q.z;
    sx[l] = sc.x, sy[l] = sc.y, sz[l] = sc.z;
    cx[l] = c[k]->center.x, cy[l] = c[k]->center.y, cz[l] = c[k]->center.z;
    radius[l] = c[k]->radius;
  }
  // RootCentre's or ChildCentre's sum and tests.
  const F4 zero = Splat(0.0f), two = Splat(2.0f);
  F4 ox, oy, oz;
  I4 child = ((cx == zero) & (cy == zero) & (cz == zero)) & (Abs4(qw) <= two) & (Abs4(qx) <= two) &
             (Abs4(qy) <= two) & (Abs4(qz) <= two) & Within4(sx, sy, sz, 1e30f) & Within4(px, py, pz, 3e38f);
  if (!parent_) {
    ox = px + zero, oy = py + zero, oz = pz + zero;
  } else {
    const Mat4& m = matrix_;
    ox = ((Splat(m[0].x) * px + Splat(m[1].x) * py) + Splat(m[2].x) * pz) + Splat(m[3].x);
    oy = ((Splat(m[0].y) * px + Splat(m[1].y) * py) + Splat(m[2].y) * pz) + Splat(m[3].y);
    oz = ((Splat(m[0].z) * px + Splat(m[1].z) * py) + Splat(m[2].z) * pz) + Splat(m[3].z);
    child &= Splat4i(bounded_ ? -1 : 0) & Within4(ox, oy, oz, 3.4e38f);
  }
  if (!AllLanes(child))
    for (int l = 0; l < n; ++l)
      if (!child[l]) {
        const Vec3 o = t[l]->TransformPoint(c[l]->center);
        ox[l] = o.x, oy[l] = o.y, oz[l] = o.z;
      }
  // The walk up the ancestors, unless the rotation is its own world rotation: (1, +0, +0, +0) * q
  // is q itself when every component of q is finite and none is -0 (each component of the product
  // is q's own, 1 times it, plus or minus products of +0: signed zeros that leave a finite value
  // other than -0 as it is).
  const I4 keep = (Plain4(qw) & Plain4(qx) & Plain4(qy) & Plain4(qz)) & Splat4i(unturned_ ? -1 : 0);
  F4 rw = qw, rx = qx, ry = qy, rz = qz;
  if (!AllLanes(keep)) {
    for (int k = 0; k < depth_; ++k) {
      const Quat& a = rotations_[size_t(k)];
      const F4 aw = Splat(a.w), ax = Splat(a.x), ay = Splat(a.y), az = Splat(a.z);
      const F4 w = ((aw * rw - ax * rx) - ay * ry) - az * rz;
      const F4 x = ((aw * rx + ax * rw) + ay * rz) - az * ry;
      const F4 y = ((aw * ry + ay * rw) + az * rx) - ax * rz;
      const F4 z = ((aw * rz + az * rw) + ax * ry) - ay * rx;
      rw = w, rx = x, ry = y, rz = z;
    }
    rw = Select(keep, qw, rw), rx = Select(keep, qx, rx), ry = Select(keep, qy, ry), rz = Select(keep, qz, rz);
  }
  for (int k = 0; k < depth_; ++k) {
    const Vec3& a = scales_[size_t(k)];
    sx = sx * Splat(a.x), sy = sy * Splat(a.y), sz = sz * Splat(a.z);
  }
  // The first of the largest scale components (glm::abs of them), times the absolute radius.
  const F4 ax = GlmAbs4(sx), ay = GlmAbs4(sy), az = GlmAbs4(sz);
  F4 largest = ax;
  largest = Select(largest < ay, ay, largest);
  largest = Select(largest < az, az, largest);
  const F4 r = Abs4(radius) * largest;
  const F4 lox = ox - r, loy = oy - r, loz = oz - r, hix = ox + r, hiy = oy + r, hiz = oz + r;
  for (int l = 0; l < n; ++l) {
    WorldShape* s = ::new (static_cast<void*>(shape[l])) WorldShape();
    s->kind = WorldShape::Kind::Sphere;
    s->center = Vec3(ox[l], oy[l], oz[l]);
    s->rotation = Quat(rw[l], rx[l], ry[l], rz[l]);
    s->radius = r[l];
    ::new (static_cast<void*>(bounds[l])) Bounds{Vec3(lox[l], loy[l], loz[l]), Vec3(hix[l], hiy[l], hiz[l])};
  }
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
