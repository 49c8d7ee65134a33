#include "platform/physics/crowd_overlap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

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

// Four lanes of the same box distance: the very operations SqDistBox makes, lane by lane (IEEE
// single precision, no fused operations), so every lane gives SqDistBox's answer to the last bit.
// |x| clears the sign bit and max(x, 0) clears negative lanes; they differ from the scalar forms only
// in the sign of a zero, which squaring removes.
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

inline F4 Abs4(F4 v) { return (F4)((I4)v & I4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff}); }
inline F4 Pos4(F4 v) { return (F4)((I4)v & ~(v < F4{0, 0, 0, 0})); }
inline F4 Splat(float f) { return F4{f, f, f, f}; }

inline F4 SqDistBox4(F4 px, F4 py, F4 pz, const geometry::PreparedShape& s) {
  F4 lx = px - Splat(s.shape.center.x), ly = py - Splat(s.shape.center.y), lz = pz - Splat(s.shape.center.z);
  if (!s.unrotated) {
    // q * v as glm works it out: v + ((uv * w) + uuv) * 2, uv = cross(q.xyz, v), uuv = cross(q.xyz, uv).
    const F4 qx = Splat(s.inverse.x), qy = Splat(s.inverse.y), qz = Splat(s.inverse.z), qw = Splat(s.inverse.w);
    const F4 uvx = qy * lz - ly * qz, uvy = qz * lx - lz * qx, uvz = qx * ly - lx * qy;
    const F4 uuvx = qy * uvz - uvy * qz, uuvy = qz * uvx - uvz * qx, uuvz = qx * uvy - uvx * qy;
    const F4 two = Splat(2.0f);
    lx = lx + ((uvx * qw) + uuvx) * two;
    ly = ly + ((uvy * qw) + uuvy) * two;
    lz = lz + ((uvz * qw) + uuvz) * two;
  }
  const Vec3& h = s.shape.halfExtents;
  const F4 dx = Pos4(Abs4(lx) - Splat(h.x)), dy = Pos4(Abs4(ly) - Splat(h.y)), dz = Pos4(Abs4(lz) - Splat(h.z));
  return dx * dx + dy * dy + dz * dz;
}

// Bit i set where lane i of a comparison's answer (0 or -1) is set: one instruction where the
// lanes' sign bits can be gathered at once, instead of four lane extractions.
inline unsigned LaneBits(I4 v) {
#if defined(__SSE__)
  return unsigned(__builtin_ia32_movmskps((F4)v));
#else
  return unsigned(v[0] & 1) | unsigned(v[1] & 1) << 1 | unsigned(v[2] & 1) << 2 | unsigned(v[3] & 1) << 3;
#endif
}

// QueryHit for four centres at once (a box): lane i is -1 where centre i is hit.
inline I4 QueryHit4(F4 px, F4 py, F4 pz, float r, const geometry::PreparedShape& s) {
  const Bounds& b = s.bounds;
  const F4 rr = Splat(r);
  const I4 inBounds = (Splat(b.min.x) <= px + rr) & (Splat(b.max.x) >= px - rr) & (Splat(b.min.y) <= py + rr) &
                      (Splat(b.max.y) >= py - rr) & (Splat(b.min.z) <= pz + rr) & (Splat(b.max.z) >= pz - rr);
  return inBounds & (SqDistBox4(px, py, pz, s) <= Splat(r * r));
}
}  // namespace

bool CrowdOverlap::Ask(PhysicsWorld& world, std::span<const Vec3> centres, float radius, int layerMask,
                       QueryTriggerInteraction q, size_t keep) {
  own_.Bin(centres);
  return Ask(world, own_, radius, layerMask, q, keep);
}

bool CrowdOverlap::Ask(PhysicsWorld& world, const CrowdTiles& tiles, float radius, int layerMask,
                       QueryTriggerInteraction q, size_t keep) {
  answered_ = false;
  centres_ = tiles.size();
  candidates_ = 0;
  decided_ = 0;
  words_ = 0;
  memberTests_ = 0;
  if (!(radius >= 0) || !std::isfinite(radius) || !tiles.binned()) return false;
  const Vec3 centre = tiles.centre_;
  const float reach = tiles.reach_;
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
  if (rowOf_.capacity() < centres_) rowOf_.reserve(std::max<size_t>(centres_, 1024));
  Decide(tiles, radius, margin, keep);
  // Rows by place in the tile order once the tiles are sorted; before, every row is clear and
  // any order serves.
  if (tiles.sorted_) {
    rowOf_.assign(tiles.rowOf_.begin(), tiles.rowOf_.end());
  } else {
    rowOf_.resize(centres_);
    for (size_t k = 0; k < centres_; ++k) rowOf_[k] = uint32_t(k);
  }
  answered_ = true;
  return true;
}

// The crowd's bounds and reach; the centres kept for the tiles.
bool CrowdTiles::Bin(std::span<const Vec3> centres) {
  binned_ = false;
  sorted_ = false;
  count_ = 0;
  rowOf_.clear();
  tiles_.clear();
  const size_t members = centres.size();
  if (members == 0) return false;
  if (x_.capacity() < members + 3) {
    const size_t cap = std::max<size_t>(members, 1024);
    for (auto* v : {&x_, &y_, &z_}) v->reserve(cap + 3);
    for (auto* v : {&cx_, &cy_, &cz_}) v->reserve(cap);
    rowOf_.reserve(cap);
    cellOf_.reserve(cap);
    tiles_.reserve(cap);
  }
  // Sized here, with the rest, so that a sort made later in a run allocates nothing.
  if (cellStart_.size() < 64 * 64 + 1) {
    cellStart_.resize(64 * 64 + 1);
    cellFill_.resize(64 * 64);
  }
  cx_.resize(members);
  cy_.resize(members);
  cz_.resize(members);
  Vec3 lo = centres[0], hi = centres[0];
  for (size_t k = 0; k < members; ++k) {
    const Vec3& p = centres[k];
    if (!Finite(p)) return false;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    cx_[k] = p.x;
    cy_[k] = p.y;
    cz_[k] = p.z;
  }
  centre_ = (lo + hi) * 0.5f;
  // Distances compared squared: the root is monotonic, so the largest root is the root of the largest.
  float reach2 = 0;
  for (const Vec3& p : centres) {
    const Vec3 d = p - centre_;
    reach2 = std::max(reach2, glm::dot(d, d));
  }
  reach_ = std::sqrt(reach2);
  lo_ = lo;
  hi_ = hi;
  count_ = members;
  binned_ = true;
  return true;
}

// A counting sort by cell; each tile with the sphere around its members.
void CrowdTiles::Sort() const {
  if (sorted_ || !binned_) return;
  const size_t members = count_;
  const Vec3 lo = lo_, hi = hi_;
  const int nx = std::min(64, int((hi.x - lo.x) / kTile) + 1);
  const int nz = std::min(64, int((hi.z - lo.z) / kTile) + 1);
  const size_t cells = size_t(nx * nz);
  std::fill(cellStart_.begin(), cellStart_.begin() + long(cells) + 1, 0u);
  std::fill(cellFill_.begin(), cellFill_.begin() + long(cells), 0u);
  cellOf_.resize(members);
  for (size_t k = 0; k < members; ++k) {
    const int x = std::clamp(int((cx_[k] - lo.x) / kTile), 0, nx - 1);
    const int z = std::clamp(int((cz_[k] - lo.z) / kTile), 0, nz - 1);
    const uint32_t q = uint32_t(z * nx + x);
    cellOf_[k] = q;
    ++cellStart_[q + 1];
  }
  for (size_t i = 1; i <= cells; ++i) cellStart_[i] += cellStart_[i - 1];
  // Three more than the members: four lanes read from any member stay inside the arrays.
  x_.assign(members + 3, 0.0f);
  y_.assign(members + 3, 0.0f);
  z_.assign(members + 3, 0.0f);
  rowOf_.resize(members);
  for (size_t k = 0; k < members; ++k) {
    const uint32_t q = cellOf_[k];
    const uint32_t j = cellStart_[q] + cellFill_[q]++;
    rowOf_[k] = j;
    x_[j] = cx_[k];
    y_[j] = cy_[k];
    z_[j] = cz_[k];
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
    float r2 = 0;
    for (uint32_t j = t.begin; j < t.end; ++j) {
      const Vec3 d = Vec3(x_[j], y_[j], z_[j]) - t.centre;
      r2 = std::max(r2, glm::dot(d, d));
    }
    t.radius = std::sqrt(r2);
    tiles_.push_back(t);
  }
  sorted_ = true;
}

namespace {
inline F4 Load4(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
}  // namespace

static_assert(std::is_trivially_destructible_v<geometry::PreparedShape>);

void CrowdOverlap::Decide(const CrowdTiles& crowd, float radius, float margin, size_t keep) {
  const size_t members = centres_, words = size_t(words_);
  const Vec3 centre = crowd.centre_;
  const float reach = crowd.reach_;
  const std::vector<Tile>& tiles_ = crowd.tiles_;
  if (rows_.capacity() < members * kMaxWords) rows_.reserve(std::max<size_t>(members, 1024) * kMaxWords);
  // The last answer left its rows all clear when no edge was decided: kept as they are.
  if (!(clear_ && rows_.size() == members * words)) rows_.assign(members * words, 0);
  common_.fill(0);
  clear_ = false;
  // The tiles' buffers reserved for as many tiles as members (no more tiles than members), so an
  // answer that first meets the edge later in a run allocates nothing.
  const size_t tilesAtMost = (members + 3) & ~size_t(3);
  if (tileRows_.capacity() < tilesAtMost * kMaxWords) tileRows_.reserve(std::max<size_t>(tilesAtMost, 1024) * kMaxWords);
  if (tileX_.capacity() < tilesAtMost) {
    for (auto* v : {&tileX_, &tileY_, &tileZ_, &tileIn2_, &tileOut2_, &tileOuter_}) v->reserve(std::max<size_t>(tilesAtMost, 1028));
  }
  const float inner = radius - reach - margin, outer = radius + reach + margin;
  uint64_t* rows = rows_.data();
  // The tiles, sorted when the first candidate near the edge needs them. Bits every member of a
  // tile shares go to the tile's row, and reach the members' rows once at the end (a tile's members
  // sit side by side in the tile order). Every tile's own thresholds: a candidate within tileIn2 of
  // its centre (squared) reaches all of its members, one beyond tileOut2 none of them. Padded to
  // whole groups of four with tiles far away.
  bool edge = false;  // a candidate near the edge was decided (rows or tile rows written)
  size_t nt = 0, ntPad = 0;
  const float* xs = nullptr;
  const float* ys = nullptr;
  const float* zs = nullptr;
  uint64_t* tileRows = nullptr;
  const auto tilesForTheEdge = [&] {
    crowd.Sort();
    nt = tiles_.size();
    ntPad = (nt + 3) & ~size_t(3);
    tileRows_.assign(nt * words, 0);
    tileX_.resize(ntPad);
    tileY_.resize(ntPad);
    tileZ_.resize(ntPad);
    tileIn2_.resize(ntPad);
    tileOut2_.resize(ntPad);
    tileOuter_.resize(ntPad);
    for (size_t t = 0; t < ntPad; ++t) {
      if (t >= nt) {
        tileX_[t] = tileY_[t] = tileZ_[t] = 1e15f;
        tileIn2_[t] = tileOut2_[t] = tileOuter_[t] = -1;
        continue;
      }
      const Tile& tile = tiles_[t];
      tileX_[t] = tile.centre.x;
      tileY_[t] = tile.centre.y;
      tileZ_[t] = tile.centre.z;
      const float tileInner = radius - tile.radius - margin, tileOuter = radius + tile.radius + margin;
      tileIn2_[t] = tileInner >= 0 ? tileInner * tileInner : -1.0f;
      tileOut2_[t] = tileOuter * tileOuter;
      tileOuter_[t] = tileOuter;
    }
    xs = crowd.x_.data();
    ys = crowd.y_.data();
    zs = crowd.z_.data();
    tileRows = tileRows_.data();
  };
  // Candidates within reach of every centre, so far.
  size_t shared = 0;
  int i = 0;
  for (; i < candidates_ && shared < keep; ++i) {
    // Made in place, as the sync makes its shapes (no wide copy from a temporary's narrow stores).
    const geometry::PreparedShape& s =
        *::new (static_cast<void*>(&prepared_[size_t(i)])) geometry::PreparedShape(geometry::Prepare(shapes_[size_t(i)]));
    const uint64_t bit = uint64_t(1) << unsigned(i % 64);
    const size_t w = size_t(i / 64);
    const bool box = s.shape.kind == WorldShape::Kind::Box;
    // A box's distance is worked out once for both of the crowd's tests.
    if (box) {
      const float sq = SqDistBox(centre.x, centre.y, centre.z, s);
      if (inner >= 0 && sq <= inner * inner) {
        common_[w] |= bit;  // within reach of every member, with room to spare
        ++shared;
        continue;
      }
      if (!(sq <= outer * outer)) continue;  // beyond everyone's reach
    } else {
      if (inner >= 0 && geometry::SphereOverlaps(centre, inner, s)) {
        common_[w] |= bit;
        ++shared;
        continue;
      }
      if (!geometry::SphereOverlaps(centre, outer, s)) continue;
    }
    // Near the edge: decided tile by tile where a whole tile is clearly in or out, otherwise member
    // by member.
    if (!edge) tilesForTheEdge();
    edge = true;
    auto allOf = [&](size_t t) { tileRows[t * words + w] |= bit; };
    if (box) {
      // Four tiles at a time, and a border tile's members four at a time. The distance from a tile
      // to the box's centre decides most tiles first: the box's distance to any point lies within
      // the box's half diagonal below that point's distance to its centre, and not above it (a
      // rotation that keeps lengths to float rounding, checked in Prepare's terms here). Only the
      // tiles left over take the box's own distance.
      const Quat& q = s.inverse;
      const float norm2 = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
      const bool screen = s.unrotated || std::abs(norm2 - 1.0f) <= 1e-5f;
      const F4 cx = Splat(s.shape.center.x), cy = Splat(s.shape.center.y), cz = Splat(s.shape.center.z);
      const F4 diagonal = Splat(screen ? glm::length(s.shape.halfExtents) : 0.0f);
      for (size_t t4 = 0; t4 < ntPad; t4 += 4) {
        I4 some, all;
        if (screen) {
          const F4 dx = Load4(&tileX_[t4]) - cx, dy = Load4(&tileY_[t4]) - cy, dz = Load4(&tileZ_[t4]) - cz;
          const F4 d2 = dx * dx + dy * dy + dz * dz;
          const F4 far = Load4(&tileOuter_[t4]) + diagonal;
          const I4 maybe = d2 <= far * far;
          if (!LaneBits(maybe)) continue;
          const I4 within = d2 <= Load4(&tileIn2_[t4]);
          if (!LaneBits(maybe & ~within)) {
            some = maybe;
            all = within;
          } else {
            const F4 sq = SqDistBox4(Load4(&tileX_[t4]), Load4(&tileY_[t4]), Load4(&tileZ_[t4]), s);
            some = maybe & (within | (sq <= Load4(&tileOut2_[t4])));
            all = within | (sq <= Load4(&tileIn2_[t4]));
          }
        } else {
          const F4 sq = SqDistBox4(Load4(&tileX_[t4]), Load4(&tileY_[t4]), Load4(&tileZ_[t4]), s);
          some = sq <= Load4(&tileOut2_[t4]);
          if (!LaneBits(some)) continue;
          all = sq <= Load4(&tileIn2_[t4]);
        }
        const unsigned someBits = LaneBits(some), allBits = LaneBits(all);
        for (size_t l = 0; l < 4; ++l) {
          if (!(someBits >> l & 1)) continue;
          const Tile& t = tiles_[t4 + l];
          if (allBits >> l & 1) {
            allOf(t4 + l);
            continue;
          }
          memberTests_ += t.end - t.begin;
          for (uint32_t j = t.begin; j < t.end; j += 4) {
            const unsigned hit = LaneBits(QueryHit4(Load4(xs + j), Load4(ys + j), Load4(zs + j), radius, s));
            const uint32_t lanes = std::min<uint32_t>(4, t.end - j);
            uint64_t* row = rows + size_t(j) * words + w;
            // Every lane written, hit or not (a hit is unpredictable; the or of a zero is not).
            if (lanes == 4) {
              row[0] |= bit & (uint64_t(0) - uint64_t(hit & 1));
              row[words] |= bit & (uint64_t(0) - uint64_t((hit >> 1) & 1));
              row[2 * words] |= bit & (uint64_t(0) - uint64_t((hit >> 2) & 1));
              row[3 * words] |= bit & (uint64_t(0) - uint64_t((hit >> 3) & 1));
            } else {
              for (uint32_t k = 0; k < lanes; ++k) row[k * words] |= bit & (uint64_t(0) - uint64_t((hit >> k) & 1));
            }
          }
        }
      }
      continue;
    }
    for (size_t ti = 0; ti < nt; ++ti) {
      const Tile& t = tiles_[ti];
      const float tileInner = radius - t.radius - margin, tileOuter = radius + t.radius + margin;
      const bool allIn = tileInner >= 0 && geometry::SphereOverlaps(t.centre, tileInner, s);
      if (!allIn && !geometry::SphereOverlaps(t.centre, tileOuter, s)) continue;
      if (allIn) {
        allOf(ti);
        continue;
      }
      memberTests_ += t.end - t.begin;
      for (uint32_t j = t.begin; j < t.end; ++j)
        if (QueryHit(xs[j], ys[j], zs[j], radius, s)) rows[size_t(j) * words + w] |= bit;
    }
  }
  decided_ = i;
  clear_ = !edge;
  if (!edge) return;  // no tile row holds a bit
  // Past the decided candidates the tiles' bits are clear.
  const size_t used = size_t(i + 63) / 64;
  for (size_t t = 0; t < nt; ++t) {
    const uint64_t* all = tileRows + t * words;
    for (uint32_t j = tiles_[t].begin; j < tiles_[t].end; ++j)
      for (size_t w = 0; w < used; ++w) rows[size_t(j) * words + w] |= all[w];
  }
}

}  // namespace tv
