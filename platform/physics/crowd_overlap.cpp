#include "platform/physics/crowd_overlap.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world.h"

namespace tv {

namespace {
uint64_t g_nextListVersion = 0;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Squared distance from c to the box, as geometry::SphereOverlaps on the prepared shape works it
// out (the same operations in the same order, so the comparisons below give its answers).
inline float SqDistBox(float px, float py, float pz, const geometry::PreparedShape& s) {
  Vec3 local(px - s.shape.center.x, py - s.shape.center.y, pz - s.shape.center.z);
  if (!s.unrotated) local = s.inverse * local;
  const Vec3& h = s.shape.halfExtents;
  const float ax = (local.x >= 0 ? local.x : -local.x) - h.x;
  const float ay = (local.y >= 0 ? local.y : -local.y) - h.y;
  const float az = (local.z >= 0 ? local.z : -local.z) - h.z;
  const float dx = ax < 0 ? 0.0f : ax, dy = ay < 0 ? 0.0f : ay, dz = az < 0 ? 0.0f : az;
  return dx * dx + dy * dy + dz * dz;
}

// Whether the sphere around c meets the shape, as a query tests it: bounds first, then the exact test.
inline bool QueryHit(float px, float py, float pz, float r, const geometry::PreparedShape& s) {
  const Bounds& b = s.bounds;
  if (!(b.min.x <= px + r && b.max.x >= px - r && b.min.y <= py + r && b.max.y >= py - r && b.min.z <= pz + r &&
        b.max.z >= pz - r))
    return false;
  if (s.shape.kind == WorldShape::Kind::Box) return SqDistBox(px, py, pz, s) <= r * r;
  return geometry::SphereOverlaps(Vec3(px, py, pz), r, s.shape);
}
}  // namespace

bool CrowdOverlap::Ask(PhysicsWorld& world, std::span<const Vec3> centres, float radius, int layerMask,
                       QueryTriggerInteraction q) {
  answered_ = false;
  centres_ = centres.size();
  candidates_ = 0;
  words_ = 0;
  memberTests_ = 0;
  if (!(radius >= 0) || !std::isfinite(radius) || centres.empty()) return false;
  Vec3 lo = centres[0], hi = centres[0];
  for (const Vec3& p : centres) {
    if (!Finite(p)) return false;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const Vec3 centre = (lo + hi) * 0.5f;
  float reach = 0;
  for (const Vec3& p : centres) reach = std::max(reach, Distance(p, centre));
  const float scale = std::max({std::abs(centre.x), std::abs(centre.y), std::abs(centre.z)});
  // Far more than float rounding at these distances and sizes, far less than anything a test tells.
  const float margin = 0.01f + 1e-5f * (scale + reach + radius);
  const int n = world.OverlapSphere(centre, radius + reach + margin, layerMask, q, colliders_, shapes_);
  if (n >= kMaxCandidates) return false;
  candidates_ = n;
  words_ = (n + 63) / 64;
  bool sameList = n == lastCandidates_;
  for (int i = 0; i < n && sameList; ++i) sameList = lastList_[size_t(i)] == colliders_[size_t(i)].handle();
  if (!sameList) {
    listVersion_ = ++g_nextListVersion;
    for (int i = 0; i < n; ++i) lastList_[size_t(i)] = colliders_[size_t(i)].handle();
    lastCandidates_ = n;
  }
  Bin(centres);
  Decide(radius, margin, centre, reach);
  answered_ = true;
  return true;
}

// The centres sorted into square tiles on the ground (a counting sort by cell), each tile with the
// sphere around its members.
void CrowdOverlap::Bin(std::span<const Vec3> centres) {
  const size_t members = centres.size();
  if (x_.capacity() < members) {
    const size_t cap = std::max<size_t>(members, 1024);
    x_.reserve(cap);
    y_.reserve(cap);
    z_.reserve(cap);
    rowOf_.reserve(cap);
    tiles_.reserve(cap);
    hit_.reserve(cap);
  }
  Vec3 lo = centres[0], hi = centres[0];
  for (const Vec3& p : centres) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const int nx = std::min(64, int((hi.x - lo.x) / kTile) + 1);
  const int nz = std::min(64, int((hi.z - lo.z) / kTile) + 1);
  auto cell = [&](const Vec3& p) {
    const int x = std::clamp(int((p.x - lo.x) / kTile), 0, nx - 1);
    const int z = std::clamp(int((p.z - lo.z) / kTile), 0, nz - 1);
    return uint32_t(z * nx + x);
  };
  const size_t cells = size_t(nx * nz);
  if (cellStart_.size() < 64 * 64 + 1) {
    cellStart_.resize(64 * 64 + 1);
    cellFill_.resize(64 * 64);
  }
  std::fill(cellStart_.begin(), cellStart_.begin() + long(cells) + 1, 0u);
  std::fill(cellFill_.begin(), cellFill_.begin() + long(cells), 0u);
  for (const Vec3& p : centres) ++cellStart_[cell(p) + 1];
  for (size_t i = 1; i <= cells; ++i) cellStart_[i] += cellStart_[i - 1];
  x_.resize(members);
  y_.resize(members);
  z_.resize(members);
  rowOf_.resize(members);
  hit_.resize(members);
  for (size_t k = 0; k < members; ++k) {
    const uint32_t q = cell(centres[k]);
    const uint32_t j = cellStart_[q] + cellFill_[q]++;
    rowOf_[k] = j;
    x_[j] = centres[k].x;
    y_[j] = centres[k].y;
    z_[j] = centres[k].z;
  }
  tiles_.clear();
  for (uint32_t q = 0; q < uint32_t(cells); ++q) {
    if (cellStart_[q] == cellStart_[q + 1]) continue;
    Tile t;
    t.begin = cellStart_[q];
    t.end = cellStart_[q + 1];
    Vec3 tlo(x_[t.begin], y_[t.begin], z_[t.begin]), thi = tlo;
    for (uint32_t j = t.begin; j < t.end; ++j) {
      const Vec3 p(x_[j], y_[j], z_[j]);
      tlo = glm::min(tlo, p);
      thi = glm::max(thi, p);
    }
    t.centre = (tlo + thi) * 0.5f;
    for (uint32_t j = t.begin; j < t.end; ++j)
      t.radius = std::max(t.radius, Distance(Vec3(x_[j], y_[j], z_[j]), t.centre));
    tiles_.push_back(t);
  }
}

void CrowdOverlap::Decide(float radius, float margin, const Vec3& centre, float reach) {
  const size_t members = centres_, words = size_t(words_);
  if (rows_.capacity() < members * kMaxWords) rows_.reserve(std::max<size_t>(members, 1024) * kMaxWords);
  rows_.assign(members * words, 0);
  common_.fill(0);
  const float inner = radius - reach - margin, outer = radius + reach + margin;
  const float* xs = x_.data();
  const float* ys = y_.data();
  const float* zs = z_.data();
  uint8_t* hits = hit_.data();
  uint64_t* rows = rows_.data();
  for (int i = 0; i < candidates_; ++i) {
    const geometry::PreparedShape& s = prepared_[size_t(i)] = geometry::Prepare(shapes_[size_t(i)]);
    const uint64_t bit = uint64_t(1) << unsigned(i % 64);
    const size_t w = size_t(i / 64);
    const bool box = s.shape.kind == WorldShape::Kind::Box;
    // A box's distance is worked out once for both of the crowd's tests.
    if (box) {
      const float sq = SqDistBox(centre.x, centre.y, centre.z, s);
      if (inner >= 0 && sq <= inner * inner) {
        common_[w] |= bit;  // within reach of every member, with room to spare
        continue;
      }
      if (!(sq <= outer * outer)) continue;  // beyond everyone's reach
    } else {
      if (inner >= 0 && geometry::SphereOverlaps(centre, inner, s)) {
        common_[w] |= bit;
        continue;
      }
      if (!geometry::SphereOverlaps(centre, outer, s)) continue;
    }
    // Near the edge: decided tile by tile where a whole tile is clearly in or out, otherwise member
    // by member.
    for (const Tile& t : tiles_) {
      const float tileInner = radius - t.radius - margin, tileOuter = radius + t.radius + margin;
      bool allIn, none;
      if (box) {
        const float sq = SqDistBox(t.centre.x, t.centre.y, t.centre.z, s);
        allIn = tileInner >= 0 && sq <= tileInner * tileInner;
        none = !allIn && !(sq <= tileOuter * tileOuter);
      } else {
        allIn = tileInner >= 0 && geometry::SphereOverlaps(t.centre, tileInner, s);
        none = !allIn && !geometry::SphereOverlaps(t.centre, tileOuter, s);
      }
      if (none) continue;
      if (allIn) {
        for (uint32_t j = t.begin; j < t.end; ++j) rows[size_t(j) * words + w] |= bit;
        continue;
      }
      memberTests_ += t.end - t.begin;
      for (uint32_t j = t.begin; j < t.end; ++j) hits[j] = QueryHit(xs[j], ys[j], zs[j], radius, s);
      for (uint32_t j = t.begin; j < t.end; ++j) rows[size_t(j) * words + w] |= uint64_t(hits[j]) << unsigned(i % 64);
    }
  }
}

}  // namespace tv
