#pragma once
// One sphere question asked around many centres at once: a crowd whose members each ask what lies
// within the same radius on the same layers. The answer for every centre is exactly the hit set
// OverlapSphere gives for that centre alone (same candidates, same bounds and exact tests, same
// creation order), worked out for the whole crowd in one pass:
//   - one query around the crowd's centre, widened by its farthest member, gives the candidates
//     (every collider any member's own query can find, with the shapes the grid holds for them);
//   - a candidate well within every member's reach, or beyond all of them, is decided once;
//   - one near the edge is decided per square tile of the crowd where the whole tile is clearly in
//     or out (a box by its distance to the tile's centre: first the distance to the box's centre,
//     which settles most tiles, then the box's own), and member by member only in the tiles its
//     edge crosses, with the test a query makes (bounds first, then the exact sphere test).
// The tiles (CrowdTiles) can be made once and shared by every question asked around the same centres.
// A member's answer is a row of bits over the candidates (bit i: candidate i, candidates in
// collider creation order, the order a query writes its hits), the bits every member shares
// (common()) or'ed with the member's own (row(k)).
//
// The answer describes the world as a query at the moment of the call would see it; the caller
// decides how long it holds (PhysicsWorld::revision, Transform::MoveEpoch, GameObject::StateEpoch,
// the watched-field epoch). Buffers are kept from call to call: once warm, asking again allocates
// nothing for crowds up to the largest one asked.

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/geometry.h"
#include "platform/physics/physics.h"

namespace tv {

class PhysicsWorld;

// A crowd's centres sorted into square tiles on the ground, each tile with the sphere around its
// members: made once, it serves every question the crowd asks around the same centres. The tiles
// are sorted when a question first needs them (one with a candidate near the crowd's edge).
class CrowdTiles {
 public:
  static constexpr float kTile = 2.0f;
  // Takes the centres (copied); false (and no tiles) when there are none or one is not finite.
  bool Bin(std::span<const Vec3> centres);
  bool binned() const { return binned_; }
  size_t size() const { return count_; }

 private:
  friend class CrowdOverlap;
  struct Tile {
    Vec3 centre{0};
    float radius = 0;
    uint32_t begin = 0, end = 0;  // its members' places in the tile order
  };
  // Sorts the centres into their tiles, once.
  void Sort() const;
  bool binned_ = false;
  size_t count_ = 0;
  Vec3 centre_{0};  // the centre of the crowd's bounds, and the farthest member's distance from it
  float reach_ = 0;
  Vec3 lo_{0}, hi_{0};            // the crowd's bounds
  std::vector<float> cx_, cy_, cz_;  // the centres as given
  // Made by Sort().
  mutable bool sorted_ = false;
  mutable std::vector<uint32_t> rowOf_;    // centre -> place in the tile order
  mutable std::vector<uint32_t> cellOf_;   // centre -> its tile's cell
  mutable std::vector<float> x_, y_, z_;   // the centres in tile order
  mutable std::vector<Tile> tiles_;
  mutable std::vector<uint32_t> cellStart_, cellFill_;
};

class CrowdOverlap {
 public:
  static constexpr int kMaxCandidates = 1024;
  static constexpr int kMaxWords = kMaxCandidates / 64;

  // Works the answers out for every centre; false (and no answer) when the question cannot be
  // answered this way: a radius or centre that is not finite, or more candidates than
  // kMaxCandidates. The centres' own queries then give the answers.
  // `keep`: only each centre's first `keep` hits (in creation order) are wanted, as a query into a
  // buffer of `keep` slots keeps them. Once `keep` candidates reach every centre, the candidates
  // after them are left undecided (decided() tells where that is): every centre's first `keep`
  // hits lie before them, and the bits past decided() are left clear.
  bool Ask(PhysicsWorld& world, std::span<const Vec3> centres, float radius, int layerMask, QueryTriggerInteraction q,
           size_t keep = SIZE_MAX);
  // The same around centres sorted once for several questions.
  bool Ask(PhysicsWorld& world, const CrowdTiles& tiles, float radius, int layerMask, QueryTriggerInteraction q,
           size_t keep = SIZE_MAX);

  bool answered() const { return answered_; }
  size_t centres() const { return centres_; }
  int candidates() const { return candidates_; }
  // The candidates [0, decided()) are decided for every centre: all of them unless `keep` cut the
  // answer short.
  int decided() const { return decided_; }
  int words() const { return words_; }
  const Ref<Collider>& candidate(int i) const { return colliders_[size_t(i)]; }
  const WorldShape& shape(int i) const { return shapes_[size_t(i)]; }
  // The bits of centre k's hits: common()[w] | row(k)[w] for w < words().
  const uint64_t* common() const { return common_.data(); }
  const uint64_t* row(size_t k) const { return rows_.data() + size_t(rowOf_[k]) * size_t(words_); }
  // Changes whenever the candidate list differs from the one of the last answer: under the same
  // version, equal rows are equal hit sets.
  uint64_t listVersion() const { return listVersion_; }

  // Calls fn(candidateIndex) for centre k's hits among the decided candidates, in creation order.
  template <class F>
  void ForEachHit(size_t k, F&& fn) const {
    const uint64_t* own = row(k);
    for (int w = 0; w < words_; ++w)
      for (uint64_t bits = common_[size_t(w)] | own[w]; bits; bits &= bits - 1)
        fn(w * 64 + std::countr_zero(bits));
  }
  int HitCount(size_t k) const {
    const uint64_t* own = row(k);
    int n = 0;
    for (int w = 0; w < words_; ++w) n += std::popcount(common_[size_t(w)] | own[w]);
    return n;
  }

  // Tests and benchmarks: edge tests made member by member in the last answer.
  size_t memberTests() const { return memberTests_; }

 private:
  friend class PhysicsWorld;
  using Tile = CrowdTiles::Tile;
  void Decide(const CrowdTiles& tiles, float radius, float margin, size_t keep);

  bool answered_ = false;
  size_t centres_ = 0;
  int candidates_ = 0;
  int decided_ = 0;
  int words_ = 0;
  uint64_t listVersion_ = 0;
  size_t memberTests_ = 0;
  std::array<Ref<Collider>, kMaxCandidates> colliders_{};
  std::array<WorldShape, kMaxCandidates> shapes_{};
  std::array<geometry::PreparedShape, kMaxCandidates> prepared_{};
  std::array<Handle, kMaxCandidates> lastList_{};
  int lastCandidates_ = -1;
  std::array<uint64_t, kMaxWords> common_{};
  CrowdTiles own_;                 // the tiles of a question asked with its centres
  std::vector<uint32_t> rowOf_;    // centre -> place in the tile order, as of the last answer
  std::vector<uint64_t> rows_;     // by place in the tile order
  std::vector<uint64_t> tileRows_;  // the bits all of a tile's members have, by tile
  bool clear_ = false;              // rows_ and tileRows_ hold no bit (the last answer decided no edge)
  std::vector<float> tileX_, tileY_, tileZ_, tileIn2_, tileOut2_, tileOuter_;  // the tiles, four lanes at a time
};

}  // namespace tv
