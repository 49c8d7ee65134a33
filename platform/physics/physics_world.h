#pragma once
// The physics module of a running engine: registry of colliders and bodies, the broadphase grid,
// the frame hooks (grid sync at input, body integration and trigger contacts at the physics step)
// and the queries behind the Physics facade. One per Engine; reach it with PhysicsWorld::Get().

#include <array>
#include <cstdint>
#include <utility>
#include <span>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/grid.h"
#include "platform/physics/physics.h"

namespace tv {

class PhysicsWorld final : public EngineModule {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // The running engine's physics world; throws std::logic_error when no engine runs.
  static PhysicsWorld& Get();
  // Same, or nullptr when no engine runs.
  static PhysicsWorld* Find();

  void OnInput() override;
  void OnPhysics(float deltaTime) override;
  void OnSceneUnloaded() override;
  void OnObjectDestroyed(GameObject* go) override;

  int OverlapSphere(Vec3 center, float radius, int layerMask, QueryTriggerInteraction q,
                    std::span<Ref<Collider>> out);
  void OverlapSphere(Vec3 center, float radius, int layerMask, QueryTriggerInteraction q,
                     std::vector<Collider*>& out);
  // Same, with the world shape each hit was found with (as of the grid's last sync), so a caller
  // can test points of its own against exactly what a query of theirs would test.
  int OverlapSphere(Vec3 center, float radius, int layerMask, QueryTriggerInteraction q,
                    std::span<Ref<Collider>> out, std::span<WorldShape> shapes);
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask, QueryTriggerInteraction q,
               RaycastHit& hit);
  // Re-reads every collider's pose (force) or only when some transform changed since the last sync.
  void Sync(bool force);

  // Bumped whenever the grid or the copies a query reads change (a sync, a new collider placed, the
  // layer and trigger copies refreshed). With Transform::MoveEpoch, GameObject::StateEpoch and the
  // watched-field epoch unchanged as well, a query asked again gives the same answer.
  uint64_t revision() const { return revision_; }

  // Statistics for tests and benchmarks.
  size_t colliderCount() const { return liveProxies_; }
  // Queries answered by walking a layer's colliders in creation order up to the buffer's length.
  uint64_t firstHitWalks() const { return firstHitWalks_; }
  // Cells in use over every layer's grid.
  size_t occupiedCells() const;

  // ---- used by Collider / Rigidbody ----
  void Register(Collider* c);
  void Unregister(Collider* c);
  void Register(Rigidbody* b);
  void Unregister(Rigidbody* b);

 private:
  enum class State : uint8_t {
    Free,      // slot unused
    Pending,   // registered, not yet on an object (or not yet looked at)
    Placed,    // on a scene object: kept in the grid
    Template,  // on a template: never found
    Gone,      // its object is being destroyed
  };
  struct Proxy {
    Collider* collider = nullptr;
    const GameObject* object = nullptr;    // the collider's object and its transform, once placed
    const Transform* transform = nullptr;
    uint64_t order = 0;
    State state = State::Free;
    bool binned = false;
    bool oversized = false;  // covers too many cells: kept in a list every query checks
    bool plainSphere = false;  // a SphereCollider itself (no class derived from it)
    uint8_t gridLayer = 0;   // the layer grid it is binned in (kOtherLayers for a layer outside 0..31)
    WorldShape shape;
    Grid::CellRange cells;
    std::array<float, 7> params{};  // the local shape fields the world shape was computed from
    uint64_t syncedAt = 0;          // Transform::MoveEpoch() when the shape was computed
    Rigidbody* body = nullptr;
    // Queryable's last answer past the proxy's own state, and the state and hierarchy epochs it holds for.
    mutable uint64_t queryableState = 0, queryableHierarchy = 0;
    mutable bool queryable = false;
  };
  // What a query reads of every candidate, kept apart from Proxy so the scan stays in cache.
  // The layer and trigger flag are copies, refreshed whenever any watched field changes, so a
  // query rejects other layers before it reads the collider.
  struct Hot {
    Bounds bounds;
    uint32_t stamp = 0;      // dedup mark of the last query that saw it
    uint32_t layerBit = 0;   // 1 << layer, 0 for a layer outside 0..31 (found by kAllLayers only)
    int32_t layer = 0;
    bool trigger = false;
  };
  struct Pair {
    uint64_t lo = 0, hi = 0;  // creation indices, lo < hi
    uint32_t pa = 0, pb = 0;  // proxies of lo and hi
    bool operator<(const Pair& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
    bool operator==(const Pair& o) const { return lo == o.lo && hi == o.hi; }
  };

  void SyncAll(bool force, bool checkParams);
  void ProcessPending();
  void SyncProxy(uint32_t id, bool placed = false);
  // SyncProxy of up to SiblingPose::kLanes plain spheres on children of the pose's parent (or root
  // objects), in id order.
  void SyncSiblings(const uint32_t* ids, int n, const SiblingPose& pose);
  // What follows the new shape: the stamp, the local fields and the cells.
  void Rebin(uint32_t id);
  void Rebin(uint32_t id, const Grid::CellRange& r);
  void Unbin(uint32_t id);
  bool Queryable(const Proxy& p) const;
  void PrepareQuery();
  void RefreshFields();
  void CopyFields(uint32_t id);
  void NextStamp();
  template <class F>
  void ForEachCandidate(const Bounds& area, int layerMask, F&& fn);
  // The grids of the mask's layers, and the grid of layers outside 0..31 when `otherLayers`.
  template <class F>
  void ForEachCandidate(const Bounds& area, int layerMask, bool otherLayers, F&& fn);
  static uint8_t GridLayer(int layer);
  void Bin(uint32_t id, const Grid::CellRange& r, bool over);
  template <class Exact, class F>
  void ForEachMatch(const Bounds& area, int layerMask, QueryTriggerInteraction q, Exact&& exact, F&& fn);
  // The hits in creation order; with `keep` below their number, only the first `keep` of them.
  void Gather(Vec3 center, float radius, int layerMask, QueryTriggerInteraction q, size_t keep = SIZE_MAX);
  void SortHits(size_t keep);
  // The colliders binned in one layer grid (oversized ones too), in creation order. A query that
  // keeps only its first hits, over an area that holds most of a layer, walks them in that order
  // and stops once it has them, instead of gathering every hit and picking the first.
  struct OrderedLayer {
    std::vector<std::pair<uint64_t, uint32_t>> members;  // (creation order, proxy), ascending
    std::vector<std::pair<uint64_t, uint32_t>> added;    // binned since the list was last tidied
    std::vector<uint64_t> removed;                       // orders unbinned since then
  };
  void TidyOrdered(uint8_t gridLayer);
  // The first `keep` hits into hits_ by that walk; false (nothing done) when the grid walk is cheaper
  // or the mask's colliders lie in more than one grid.
  template <class Exact>
  bool GatherFirst(const Bounds& area, int layerMask, QueryTriggerInteraction q, Exact&& exact, size_t keep);
  void RefreshBodies();
  void StepBodies(float dt);
  void FindTriggerPairs();
  void DeliverEnters();
  void Send(GameObject* go, Collider& other);

  // One grid per layer, and one for layers outside 0..31: a query walks the layers of its mask only.
  static constexpr size_t kOtherLayers = kLayerCount;
  std::vector<Grid> grids_;
  std::vector<Proxy> proxies_;
  std::vector<Hot> hot_;  // same indices as proxies_
  std::vector<uint32_t> freeProxies_;
  std::vector<uint32_t> pendingProxies_;
  std::vector<uint32_t> oversized_;
  std::vector<OrderedLayer> ordered_;  // one per grid
  std::vector<std::pair<uint64_t, uint32_t>> orderedScratch_;
  uint64_t firstHitWalks_ = 0;
  size_t liveProxies_ = 0;
  uint64_t nextOrder_ = 1;
  uint64_t syncedEpoch_ = 0;
  uint64_t fieldsEpoch_ = 0;  // watched-field epoch the layer and trigger copies were made at
  uint32_t stamp_ = 0;
  uint64_t revision_ = 1;
  std::vector<Rigidbody*> bodies_;
  uint64_t bodiesEpoch_ = 1, bodiesSeenEpoch_ = 0;

  // Scratch, reserved once and reused by every query and step.
  std::vector<uint32_t> hits_;
  std::vector<std::pair<uint64_t, uint32_t>> hitOrder_;  // SortHits: (creation order, proxy) of each hit
  std::vector<Pair> touching_, current_, entered_;
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> enterRefs_;
  std::vector<Ref<Component>> delivery_;
};

}  // namespace tv
