#include "platform/physics/physics_world.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

#include "platform/physics/geometry.h"

namespace tv {
namespace {

// Linked wherever a collider or a body is used: both reach PhysicsWorld::Find from here.
const bool g_registered =
    RegisterModuleFactory(module_order::kPhysics, "physics", [](Engine& e) { e.AddModule<PhysicsWorld>(); });

// The running engine's world (one engine runs at a time): queries skip the module lookup.
PhysicsWorld* g_world = nullptr;

// How many colliders ahead the sync asks for what it will read.
constexpr uint32_t kSyncAhead = 4;

// A collider that would sit in more cells than this is checked by every query instead.
constexpr int64_t kOversizedCells = 256;

// Changes a layer's creation-order list takes before they are merged in, even if no query asks.
constexpr size_t kOrderedBacklog = 64;
// Queries over fewer cells than this never walk a layer in creation order.
constexpr int64_t kFirstWalkCells = 16;

std::array<float, 7> LocalParams(const Collider* c) { return c->LocalParams(); }

// a != b for the local fields, every element compared (as floats: -0 equals 0, NaN equals nothing)
// without a branch between them.
inline bool ParamsDiffer(const std::array<float, 7>& a, const std::array<float, 7>& b) {
  return (a[0] != b[0]) | (a[1] != b[1]) | (a[2] != b[2]) | (a[3] != b[3]) | (a[4] != b[4]) | (a[5] != b[5]) |
         (a[6] != b[6]);
}

// The same answer as "layer in mask" from the cached bit: a layer outside 0..31 has no bit and is
// found by kAllLayers only.
bool InMask(uint32_t layerBit, int mask) {
  return layerBit ? (layerBit & unsigned(mask)) != 0 : mask == kAllLayers;
}

uint32_t LayerBit(int layer) { return layer < 0 || layer >= kLayerCount ? 0u : 1u << unsigned(layer); }

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

PhysicsWorld::PhysicsWorld() : grids_(kLayerCount + 1, Grid(Physics::cellSize_)), ordered_(kLayerCount + 1) {
  (void)g_registered;
  g_world = this;
  proxies_.reserve(1024);
  hot_.reserve(1024);
  freeProxies_.reserve(256);
  pendingProxies_.reserve(256);
  oversized_.reserve(32);
  for (OrderedLayer& l : ordered_) {
    l.added.reserve(64);
    l.removed.reserve(64);
  }
  orderedScratch_.reserve(1024);
  bodies_.reserve(256);
  hits_.reserve(256);
  touching_.reserve(256);
  current_.reserve(256);
  entered_.reserve(64);
  enterRefs_.reserve(64);
  delivery_.reserve(16);
}

PhysicsWorld::~PhysicsWorld() {
  if (g_world == this) g_world = nullptr;
  for (Proxy& p : proxies_)
    if (p.collider) p.collider->world_ = nullptr;
  for (Rigidbody* b : bodies_) b->world_ = nullptr;
}

PhysicsWorld* PhysicsWorld::Find() {
  if (g_world) return g_world;
  Engine* e = Engine::Current();
  return e ? e->FindModule<PhysicsWorld>() : nullptr;
}

PhysicsWorld& PhysicsWorld::Get() {
  PhysicsWorld* w = Find();
  if (!w) throw std::logic_error("physics used with no Engine running");
  return *w;
}

// ---- registry ----

void PhysicsWorld::Register(Collider* c) {
  uint32_t id;
  if (freeProxies_.empty()) {
    id = uint32_t(proxies_.size());
    proxies_.emplace_back();
    hot_.emplace_back();
  } else {
    id = freeProxies_.back();
    freeProxies_.pop_back();
  }
  Proxy& p = proxies_[id];
  p = Proxy{};
  hot_[id] = Hot{};
  p.collider = c;
  p.order = nextOrder_++;
  p.state = State::Pending;
  c->proxy_ = id;
  c->creationIndex_ = p.order;
  pendingProxies_.push_back(id);
  ++liveProxies_;
}

void PhysicsWorld::Unregister(Collider* c) {
  uint32_t id = c->proxy_;
  c->world_ = nullptr;
  c->proxy_ = UINT32_MAX;
  if (id >= proxies_.size() || proxies_[id].collider != c) return;
  Unbin(id);
  if (proxies_[id].state == State::Pending) std::erase(pendingProxies_, id);
  proxies_[id] = Proxy{};
  hot_[id] = Hot{};
  freeProxies_.push_back(id);
  --liveProxies_;
}

void PhysicsWorld::Register(Rigidbody* b) {
  bodies_.push_back(b);
  ++bodiesEpoch_;
}

void PhysicsWorld::Unregister(Rigidbody* b) {
  std::erase(bodies_, b);
  b->world_ = nullptr;
  ++bodiesEpoch_;
}

// ---- grid upkeep ----

size_t PhysicsWorld::occupiedCells() const {
  size_t n = 0;
  for (const Grid& g : grids_) n += g.occupiedCells();
  return n;
}

uint8_t PhysicsWorld::GridLayer(int layer) {
  return layer < 0 || layer >= kLayerCount ? uint8_t(kOtherLayers) : uint8_t(layer);
}

void PhysicsWorld::Unbin(uint32_t id) {
  Proxy& p = proxies_[id];
  if (!p.binned) return;
  if (ordered_[p.gridLayer].removed.size() >= kOrderedBacklog) TidyOrdered(p.gridLayer);
  ordered_[p.gridLayer].removed.push_back(p.order);
  if (p.oversized) {
    std::erase(oversized_, id);
  } else {
    grids_[p.gridLayer].Remove(id, p.cells);
  }
  p.binned = false;
  p.oversized = false;
}

void PhysicsWorld::CopyFields(uint32_t id) {
  Hot& h = hot_[id];
  const Collider* c = proxies_[id].collider;
  h.layer = c->layer();
  h.layerBit = LayerBit(h.layer);
  h.trigger = c->isTrigger;
}

void PhysicsWorld::RefreshFields() {
  const uint64_t epoch = Watched<int>::Epoch();
  if (epoch == fieldsEpoch_) return;
  fieldsEpoch_ = epoch;
  ++revision_;
  for (uint32_t id = 0; id < proxies_.size(); ++id) {
    Proxy& p = proxies_[id];
    if (p.state != State::Placed) continue;
    CopyFields(id);
    // A collider whose object changed layers moves to that layer's grid, same cells; an oversized
    // one stays in the list every query checks, and only changes creation-order lists.
    if (p.binned && !p.oversized && GridLayer(hot_[id].layer) != p.gridLayer) {
      const Grid::CellRange r = p.cells;
      Unbin(id);
      Bin(id, r, false);
    } else if (p.binned && GridLayer(hot_[id].layer) != p.gridLayer) {
      if (ordered_[p.gridLayer].removed.size() >= kOrderedBacklog) TidyOrdered(p.gridLayer);
      ordered_[p.gridLayer].removed.push_back(p.order);
      p.gridLayer = GridLayer(hot_[id].layer);
      if (ordered_[p.gridLayer].added.size() >= kOrderedBacklog) TidyOrdered(p.gridLayer);
      ordered_[p.gridLayer].added.push_back({p.order, id});
    }
  }
}

void PhysicsWorld::Bin(uint32_t id, const Grid::CellRange& r, bool over) {
  Proxy& p = proxies_[id];
  p.gridLayer = GridLayer(hot_[id].layer);
  if (ordered_[p.gridLayer].added.size() >= kOrderedBacklog) TidyOrdered(p.gridLayer);
  if (over) {
    oversized_.push_back(id);
  } else {
    grids_[p.gridLayer].Insert(id, r);
  }
  p.cells = r;
  p.oversized = over;
  p.binned = true;
  ordered_[p.gridLayer].added.push_back({p.order, id});
}

void PhysicsWorld::SyncProxy(uint32_t id, bool placed) {
  Proxy& p = proxies_[id];
  // The copies of the layer and trigger flag hold while no watched field changed since they were
  // made (RefreshFields makes them for every placed collider at each change).
  if (placed || fieldsEpoch_ != Watched<int>::Epoch()) CopyFields(id);
  // Made in place (no copy through a temporary, whose narrow stores a wide copy would wait on).
  static_assert(std::is_trivially_destructible_v<WorldShape> && std::is_trivially_destructible_v<Bounds>);
  p.collider->SyncShape(p.transform, &p.shape, &hot_[id].bounds);
  ::new (static_cast<void*>(&p.params)) std::array<float, 7>(p.collider->LocalParams());
  Rebin(id);
}

void PhysicsWorld::SyncSiblings(const uint32_t* ids, int n, const SiblingPose& pose) {
  std::array<const SphereCollider*, SiblingPose::kLanes> c{};
  std::array<const Transform*, SiblingPose::kLanes> t{};
  std::array<WorldShape*, SiblingPose::kLanes> shapes{};
  std::array<Bounds*, SiblingPose::kLanes> bounds{};
  for (int l = 0; l < n; ++l) {
    Proxy& p = proxies_[ids[l]];
    c[size_t(l)] = static_cast<const SphereCollider*>(p.collider);
    t[size_t(l)] = p.transform;
    shapes[size_t(l)] = &p.shape;
    bounds[size_t(l)] = &hot_[ids[l]].bounds;
  }
  pose.SyncSpheres(n, c.data(), t.data(), shapes.data(), bounds.data());
  const bool copy = fieldsEpoch_ != Watched<int>::Epoch();
  for (int l = 0; l < n; ++l) {
    const uint32_t id = ids[l];
    if (copy) CopyFields(id);
    const SphereCollider& s = *c[size_t(l)];
    // SphereCollider::LocalParams.
    ::new (static_cast<void*>(&proxies_[id].params)) std::array<float, 7>{s.center.x, s.center.y, s.center.z, s.radius, 0, 0, 0};
    Rebin(id);
  }
}

inline void PhysicsWorld::Rebin(uint32_t id) {
  Proxy& p = proxies_[id];
  p.syncedAt = Transform::MoveEpoch();
  const Grid::CellRange r = grids_[0].RangeOf(hot_[id].bounds);
  // The same cells of the same grid (a moved collider mostly stays in its cells).
  if (p.binned && !p.oversized && r == p.cells && GridLayer(hot_[id].layer) == p.gridLayer) return;
  Rebin(id, r);
}

void PhysicsWorld::Rebin(uint32_t id, const Grid::CellRange& r) {
  Proxy& p = proxies_[id];
  bool over = r.count() > kOversizedCells;
  if (p.binned && over == p.oversized && (over || (r == p.cells && GridLayer(hot_[id].layer) == p.gridLayer))) return;
  if (p.binned && !over && !p.oversized && GridLayer(hot_[id].layer) == p.gridLayer) {
    // Same grid, other cells: only the cells it leaves and the ones it enters change.
    grids_[p.gridLayer].Move(id, p.cells, r);
    p.cells = r;
    return;
  }
  Unbin(id);
  Bin(id, r, over);
}

void PhysicsWorld::ProcessPending() {
  if (pendingProxies_.empty()) return;
  ++revision_;
  size_t keep = 0;
  for (size_t i = 0; i < pendingProxies_.size(); ++i) {
    uint32_t id = pendingProxies_[i];
    Proxy& p = proxies_[id];
    GameObject* go = p.collider->gameObject();
    if (!go) {
      pendingProxies_[keep++] = id;  // constructed, not attached yet
      continue;
    }
    if (go->isTemplate()) {
      p.state = State::Template;
      continue;
    }
    p.state = State::Placed;
    // A collider stays on its object, and an object keeps its transform.
    p.object = go;
    p.transform = go->transform();
    p.body = p.collider->attachedRigidbody();
    p.plainSphere = typeid(*p.collider) == typeid(SphereCollider);
    SyncProxy(id, true);
  }
  pendingProxies_.resize(keep);
}

void PhysicsWorld::SyncAll(bool force, bool checkParams) {
  if (Physics::cellSize_ != grids_[0].cellSize()) {
    for (Grid& g : grids_) g.Reset(Physics::cellSize_);
    for (Proxy& p : proxies_) p.binned = p.oversized = false;
    oversized_.clear();
    for (OrderedLayer& l : ordered_) {
      l.members.clear();
      l.added.clear();
      l.removed.clear();
    }
    force = true;
  }
  ProcessPending();
  ++revision_;
  uint64_t epoch = Transform::MoveEpoch();
  if (force || epoch != syncedEpoch_) {
    // Only colliders whose transform or an ancestor's changed since their shape was computed, or
    // whose own fields changed, get a new shape: a static collider is never computed again.
    const uint32_t n = uint32_t(proxies_.size());
    // Moved children of one parent (a squad's runners, side by side in creation order) share what
    // is read of the parent, and are worked out a few at a time (moved root spheres too); nothing
    // moves while the sync runs.
    // A batch is finished before any other collider is synced, so the grid changes in id order.
    SiblingPose pose;
    std::array<uint32_t, SiblingPose::kLanes> batch{};
    int batched = 0;
    const auto flush = [&] {
      if (batched) SyncSiblings(batch.data(), batched, pose);
      batched = 0;
    };
    for (uint32_t id = 0; id < n; ++id) {
      // What a sync reads of a collider a few places on lies all over the heap: asked for now, it
      // arrives while the ones before it are worked out.
      if (id + kSyncAhead < n) {
        const Proxy& next = proxies_[id + kSyncAhead];
        if (next.state == State::Placed) {
          // A collider's own fields (the centre, then the kind's) lie past its first cache line.
          const char* c = reinterpret_cast<const char*>(next.collider);
          __builtin_prefetch(c);
          __builtin_prefetch(c + 72);
          __builtin_prefetch(c + 119);
          __builtin_prefetch(next.transform);
          __builtin_prefetch(reinterpret_cast<const char*>(next.transform) + 64);
          __builtin_prefetch(&hot_[id + kSyncAhead]);
        }
      }
      Proxy& p = proxies_[id];
      if (p.state != State::Placed) continue;
      const Transform* t = p.transform;
      if (!(force || !t || t->MovedSince(p.syncedAt) || ParamsDiffer(LocalParams(p.collider), p.params))) continue;
      const Transform* parent = t ? t->parent() : nullptr;
      if (p.plainSphere && t && (pose.Holds(parent) || (flush(), pose.Take(parent)))) {
        batch[size_t(batched++)] = id;
        if (batched == SiblingPose::kLanes) flush();
      } else {
        flush();
        SyncProxy(id);
      }
    }
    flush();
    syncedEpoch_ = epoch;
  } else if (checkParams) {
    // Nothing moved: only a collider whose own fields changed needs a new shape.
    for (uint32_t id = 0; id < proxies_.size(); ++id) {
      Proxy& p = proxies_[id];
      if (p.state == State::Placed && ParamsDiffer(LocalParams(p.collider), p.params)) SyncProxy(id);
    }
  }
}

void PhysicsWorld::Sync(bool force) { SyncAll(force, true); }

void PhysicsWorld::PrepareQuery() {
  if (Physics::cellSize_ != grids_[0].cellSize()) {
    SyncAll(true, false);
    RefreshFields();
    return;
  }
  ProcessPending();
  Engine* e = Engine::Current();
  bool outsideFrame = !e || !e->inFrame();
  if ((outsideFrame || Physics::autoSyncTransforms) && Transform::MoveEpoch() != syncedEpoch_) SyncAll(false, false);
  RefreshFields();
}

// ---- queries ----

bool PhysicsWorld::Queryable(const Proxy& p) const {
  if (p.state != State::Placed || !p.binned) return false;
  // The rest reads only what bumps the state or the hierarchy epoch when it changes (enabled flags,
  // active flags, destruction marks, parents): the answer is kept while both stay.
  const uint64_t state = GameObject::StateEpoch(), hierarchy = detail::g_hierarchyEpoch;
  if (p.queryableState == state && p.queryableHierarchy == hierarchy) return p.queryable;
  p.queryableState = state;
  p.queryableHierarchy = hierarchy;
  p.queryable = false;
  const Collider* c = p.collider;
  if (!c->enabled() || c->pendingDestroy()) return false;
  for (const Transform* t = c->transform(); t; t = t->parent()) {
    const GameObject* go = t->gameObject();
    if (!go->activeSelf() || go->pendingDestroy()) return false;
  }
  p.queryable = true;
  return true;
}

void PhysicsWorld::NextStamp() {
  if (++stamp_ == 0) {
    for (Hot& h : hot_) h.stamp = 0;
    stamp_ = 1;
  }
}

// Every collider binned in the grids of the mask's layers whose cells meet the area (the grid of
// other layers only for kAllLayers), then every oversized one; callers still test each one's layer.
template <class F>
void PhysicsWorld::ForEachCandidate(const Bounds& area, int layerMask, F&& fn) {
  ForEachCandidate(area, layerMask, layerMask == kAllLayers, fn);
}

template <class F>
void PhysicsWorld::ForEachCandidate(const Bounds& area, int layerMask, bool otherLayers, F&& fn) {
  const Grid::CellRange r = grids_[0].RangeOf(area);
  for (unsigned bits = unsigned(layerMask); bits; bits &= bits - 1) {
    const Grid& g = grids_[size_t(std::countr_zero(bits))];
    if (g.occupiedCells()) g.ForEachInRange(r, fn);
  }
  if (otherLayers) grids_[kOtherLayers].ForEachInRange(r, fn);
  for (size_t i = 0; i < oversized_.size(); ++i) fn(oversized_[i]);
}

// The one filter of every query: each candidate once, its cached layer and trigger flag, its bounds
// meeting the area, then the query's own `exact` shape test, then what needs the collider and its
// object (an enabled collider on an active scene object). Cheapest first.
template <class Exact, class F>
void PhysicsWorld::ForEachMatch(const Bounds& area, int layerMask, QueryTriggerInteraction q, Exact&& exact, F&& fn) {
  const bool hitTriggers = q == QueryTriggerInteraction::Collide ||
                           (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
  NextStamp();
  ForEachCandidate(area, layerMask, [&](uint32_t id) {
    Hot& h = hot_[id];
    if (h.stamp == stamp_) return;
    h.stamp = stamp_;
    if (!InMask(h.layerBit, layerMask) || (!hitTriggers && h.trigger)) return;
    if (!h.bounds.Intersects(area)) return;
    const Proxy& p = proxies_[id];
    if (!exact(p)) return;
    if (!Queryable(p)) return;
    fn(id, p);
  });
}

void PhysicsWorld::TidyOrdered(uint8_t gridLayer) {
  OrderedLayer& l = ordered_[gridLayer];
  if (!l.removed.empty()) {
    // A collider unbinned and binned again since is in `added` (once more if it went round twice).
    std::sort(l.removed.begin(), l.removed.end());
    std::erase_if(l.members, [&](const std::pair<uint64_t, uint32_t>& m) {
      return std::binary_search(l.removed.begin(), l.removed.end(), m.first);
    });
    l.removed.clear();
  }
  if (l.added.empty()) return;
  // What is still binned in this grid, each once, merged in.
  std::erase_if(l.added, [&](const std::pair<uint64_t, uint32_t>& a) {
    const Proxy& p = proxies_[a.second];
    return !p.binned || p.order != a.first || p.gridLayer != gridLayer;
  });
  std::sort(l.added.begin(), l.added.end());
  l.added.erase(std::unique(l.added.begin(), l.added.end()), l.added.end());
  orderedScratch_.clear();
  std::merge(l.members.begin(), l.members.end(), l.added.begin(), l.added.end(), std::back_inserter(orderedScratch_));
  l.members.swap(orderedScratch_);
  l.added.clear();
}

template <class Exact>
bool PhysicsWorld::GatherFirst(const Bounds& area, int layerMask, QueryTriggerInteraction q, Exact&& exact, size_t keep) {
  // A small area's grid walk is short: not worth even the look at the lists below.
  const Grid::CellRange r = grids_[0].RangeOf(area);
  if (r.count() < kFirstWalkCells) return false;
  // Every collider the mask can find must lie in one grid: then that grid's list holds them all, and
  // the grid walk's candidates of other grids would fail the layer test anyway.
  int only = -1;
  auto consider = [&](size_t g) {
    TidyOrdered(uint8_t(g));
    if (ordered_[g].members.empty()) return true;
    if (only >= 0) return false;
    only = int(g);
    return true;
  };
  for (unsigned bits = unsigned(layerMask); bits; bits &= bits - 1)
    if (!consider(size_t(std::countr_zero(bits)))) return false;
  if (layerMask == kAllLayers && !consider(kOtherLayers)) return false;
  if (only < 0) return false;
  const std::vector<std::pair<uint64_t, uint32_t>>& members = ordered_[size_t(only)].members;
  if (members.size() <= keep) return false;
  // The walk meets about keep × members / candidates colliders before it has its hits, the grid
  // walk every candidate: take the walk when it is the shorter.
  const uint64_t candidates = grids_[size_t(only)].CountInRange(r) + oversized_.size();
  if (candidates <= keep || uint64_t(keep) * members.size() > candidates * candidates) return false;
  ++firstHitWalks_;
  const bool hitTriggers = q == QueryTriggerInteraction::Collide ||
                           (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
  // The same tests as ForEachMatch, in its order; a collider whose bounds meet the area sits in a
  // cell the area reaches, so the grid walk would have met it too.
  constexpr size_t kAhead = 8;
  const size_t n = members.size();
  for (size_t i = 0; i < n && hits_.size() < keep; ++i) {
    if (i + kAhead < n) {
      const uint32_t next = members[i + kAhead].second;
      __builtin_prefetch(&hot_[next]);
      __builtin_prefetch(&proxies_[next].shape);
    }
    const uint32_t id = members[i].second;
    const Hot& h = hot_[id];
    if (!InMask(h.layerBit, layerMask) || (!hitTriggers && h.trigger)) continue;
    if (!h.bounds.Intersects(area)) continue;
    const Proxy& p = proxies_[id];
    if (!exact(p) || !Queryable(p)) continue;
    hits_.push_back(id);
  }
  return true;
}

void PhysicsWorld::Gather(Vec3 center, float radius, int layerMask, QueryTriggerInteraction q, size_t keep) {
  hits_.clear();
  if (!(radius >= 0) || !std::isfinite(radius) || !Finite(center)) return;
  PrepareQuery();
  const Bounds area{center - Vec3(radius), center + Vec3(radius)};
  auto exact = [&](const Proxy& p) { return geometry::SphereOverlaps(center, radius, p.shape); };
  // (A radius under a cell and a half reaches too few cells for the walk below to pay.)
  if (keep != SIZE_MAX && radius >= 1.5f * grids_[0].cellSize() && GatherFirst(area, layerMask, q, exact, keep)) return;
  ForEachMatch(area, layerMask, q, exact, [&](uint32_t id, const Proxy&) { hits_.push_back(id); });
  SortHits(keep);
}

// Creation order; only the first `keep` places are needed in order (a caller's buffer holds no more).
void PhysicsWorld::SortHits(size_t keep) {
  // Sorted on the orders read once (no two proxies share one), not on a proxy lookup per compare;
  // a short buffer over many hits picks its first `keep` before sorting them.
  hitOrder_.clear();
  if (hitOrder_.capacity() < hits_.capacity()) hitOrder_.reserve(hits_.capacity());  // grows with hits_
  for (uint32_t h : hits_) hitOrder_.push_back({proxies_[h].order, h});
  auto byOrder = [](const std::pair<uint64_t, uint32_t>& a, const std::pair<uint64_t, uint32_t>& b) {
    return a.first < b.first;
  };
  if (keep < hitOrder_.size()) {
    std::nth_element(hitOrder_.begin(), hitOrder_.begin() + long(keep), hitOrder_.end(), byOrder);
    hitOrder_.resize(keep);
  }
  std::sort(hitOrder_.begin(), hitOrder_.end(), byOrder);
  hits_.resize(hitOrder_.size());
  for (size_t i = 0; i < hitOrder_.size(); ++i) hits_[i] = hitOrder_[i].second;
}

int PhysicsWorld::OverlapSphere(Vec3 center, float radius, int layerMask, QueryTriggerInteraction q,
                                std::span<Ref<Collider>> out) {
  Gather(center, radius, layerMask, q, out.size());
  size_t n = std::min(hits_.size(), out.size());
  for (size_t i = 0; i < n; ++i) out[i] = Ref<Collider>(proxies_[hits_[i]].collider);
  return int(n);
}

int PhysicsWorld::OverlapSphere(Vec3 center, float radius, int layerMask, QueryTriggerInteraction q,
                                std::span<Ref<Collider>> out, std::span<WorldShape> shapes) {
  Gather(center, radius, layerMask, q, std::min(out.size(), shapes.size()));
  size_t n = std::min({hits_.size(), out.size(), shapes.size()});
  for (size_t i = 0; i < n; ++i) {
    const Proxy& p = proxies_[hits_[i]];
    out[i] = Ref<Collider>(p.collider);
    shapes[i] = p.shape;
  }
  return int(n);
}

void PhysicsWorld::OverlapSphere(Vec3 center, float radius, int layerMask, QueryTriggerInteraction q,
                                 std::vector<Collider*>& out) {
  Gather(center, radius, layerMask, q);
  out.clear();
  for (uint32_t id : hits_) out.push_back(proxies_[id].collider);
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                           QueryTriggerInteraction q, RaycastHit& hit) {
  float len = glm::length(direction);
  if (!(len > 1e-6f) || !Finite(origin) || !(maxDistance >= 0)) return false;
  Vec3 dir = direction / len;
  PrepareQuery();
  const Vec3 end = origin + dir * std::min(maxDistance, 1e6f);
  const Bounds area{glm::min(origin, end), glm::max(origin, end)};
  const Proxy* best = nullptr;
  float bestT = 0;
  // The ray's own test comes last: it costs more than the collider's flags.
  ForEachMatch(area, layerMask, q, [](const Proxy&) { return true; }, [&](uint32_t, const Proxy& p) {
    float t = geometry::RayDistance(origin, dir, p.shape);
    if (t < 0 || t > maxDistance) return;
    if (!best || t < bestT || (t == bestT && p.order < best->order)) {
      best = &p;
      bestT = t;
    }
  });
  if (!best) return false;
  hit.collider = best->collider;
  hit.distance = bestT;
  hit.point = origin + dir * bestT;
  return true;
}

// ---- frame hooks ----

void PhysicsWorld::OnInput() { SyncAll(false, false); }

void PhysicsWorld::OnPhysics(float deltaTime) {
  StepBodies(deltaTime);
  SyncAll(false, true);
  RefreshBodies();
  RefreshFields();
  FindTriggerPairs();
  DeliverEnters();
}

void PhysicsWorld::StepBodies(float dt) {
  for (size_t i = 0; i < bodies_.size(); ++i) {
    Rigidbody* b = bodies_[i];
    GameObject* go = b->gameObject();
    if (!go || b->pendingDestroy() || go->isTemplate() || !go->activeInHierarchy()) continue;
    b->Integrate(dt, Physics::gravity);
  }
}

void PhysicsWorld::RefreshBodies() {
  if (bodiesSeenEpoch_ == bodiesEpoch_) return;
  bodiesSeenEpoch_ = bodiesEpoch_;
  for (Proxy& p : proxies_)
    if (p.state == State::Placed) p.body = p.collider->attachedRigidbody();
}

void PhysicsWorld::FindTriggerPairs() {
  current_.clear();
  // The layers holding any collider with a body, and any trigger: a trigger without a body pairs
  // only with colliders that have one (and a body without a trigger only with triggers), so its
  // search skips every layer with none (a crowd of body-less trigger runners skips its own layer).
  uint32_t bodyLayers = 0, triggerLayers = 0;
  bool otherBodies = false, otherTriggers = false;
  for (uint32_t id = 0; id < proxies_.size(); ++id) {
    const Proxy& p = proxies_[id];
    if (p.state != State::Placed) continue;
    const uint32_t bit = hot_[id].layerBit;
    if (p.body) {
      bodyLayers |= bit;
      otherBodies = otherBodies || !bit;
    }
    if (hot_[id].trigger) {
      triggerLayers |= bit;
      otherTriggers = otherTriggers || !bit;
    }
  }
  // Every pair has a trigger and a body in it: without both anywhere, there is none.
  if ((!bodyLayers && !otherBodies) || (!triggerLayers && !otherTriggers)) return;
  for (uint32_t ia = 0; ia < proxies_.size(); ++ia) {
    Proxy& a = proxies_[ia];
    if (a.state != State::Placed) continue;
    const bool aTrigger = hot_[ia].trigger, aBody = a.body != nullptr;
    if (!aTrigger && !aBody) continue;
    const int la = hot_[ia].layer;
    uint32_t layers = aTrigger && aBody ? ~0u : aTrigger ? bodyLayers : triggerLayers;
    bool others = aTrigger && aBody ? true : aTrigger ? otherBodies : otherTriggers;
    if (la >= 0 && la < kLayerCount) layers &= Physics::collisionRows_[la];
    if ((!layers && !others) || !Queryable(a)) continue;
    const GameObject* ga = a.collider->gameObject();
    NextStamp();
    hot_[ia].stamp = stamp_;
    const Bounds area = hot_[ia].bounds;
    ForEachCandidate(area, int(layers), others, [&](uint32_t ib) {
      Hot& hb = hot_[ib];
      if (hb.stamp == stamp_) return;
      hb.stamp = stamp_;
      if (!area.Intersects(hb.bounds)) return;
      Proxy& b = proxies_[ib];
      const bool bTrigger = hb.trigger, bBody = b.body != nullptr;
      if (!(aTrigger || bTrigger) || !(aBody || bBody)) return;
      // When b could drive the pair too, the one created first reports it, so each pair comes once.
      if ((bTrigger || bBody) && b.order < a.order) return;
      const int lb = hb.layer;
      if (la >= 0 && la < kLayerCount && lb >= 0 && lb < kLayerCount &&
          !(Physics::collisionRows_[la] & (1u << unsigned(lb))))
        return;
      if (b.collider->gameObject() == ga) return;
      if (!Queryable(b)) return;
      if (!geometry::ShapesOverlap(a.shape, b.shape)) return;
      if (a.order < b.order) {
        current_.push_back({a.order, b.order, ia, ib});
      } else {
        current_.push_back({b.order, a.order, ib, ia});
      }
    });
  }
  std::sort(current_.begin(), current_.end());
}

void PhysicsWorld::DeliverEnters() {
  entered_.clear();
  std::set_difference(current_.begin(), current_.end(), touching_.begin(), touching_.end(),
                      std::back_inserter(entered_));
  touching_.swap(current_);
  if (entered_.empty()) return;
  // Handlers may create, disable and destroy anything: hold the colliders by handle from here on.
  enterRefs_.clear();
  for (const Pair& e : entered_) enterRefs_.emplace_back(proxies_[e.pa].collider, proxies_[e.pb].collider);
  for (size_t i = 0; i < enterRefs_.size(); ++i) {
    Collider* a = enterRefs_[i].first.get();
    Collider* b = enterRefs_[i].second.get();
    if (!a || !b || !a->world_ || !b->world_) continue;
    // An earlier contact's handler may have switched one of them off: that pair no longer touches.
    if (!Queryable(proxies_[a->proxy_]) || !Queryable(proxies_[b->proxy_])) continue;
    Send(a->gameObject(), *b);
    a = enterRefs_[i].first.get();
    b = enterRefs_[i].second.get();
    if (a && b) Send(b->gameObject(), *a);
  }
}

void PhysicsWorld::Send(GameObject* go, Collider& other) {
  delivery_.clear();
  for (const auto& c : go->components()) delivery_.emplace_back(c.get());
  Ref<GameObject> target(go);
  Ref<Collider> otherRef(&other);
  for (size_t i = 0; i < delivery_.size(); ++i) {
    Component* c = delivery_[i].get();
    Collider* o = otherRef.get();
    if (!o || !target) return;
    if (!c || c->pendingDestroy()) continue;
    c->OnTriggerEnter(*o);
  }
}

void PhysicsWorld::OnObjectDestroyed(GameObject* go) {
  for (const auto& c : go->components()) {
    auto* col = dynamic_cast<Collider*>(c.get());
    if (!col || col->world_ != this || col->proxy_ >= proxies_.size()) continue;
    Unbin(col->proxy_);
    Proxy& p = proxies_[col->proxy_];
    if (p.state == State::Pending) std::erase(pendingProxies_, col->proxy_);
    p.state = State::Gone;
  }
}

void PhysicsWorld::OnSceneUnloaded() {
  std::erase_if(touching_, [&](const Pair& pr) {
    return proxies_[pr.pa].order != pr.lo || proxies_[pr.pb].order != pr.hi ||
           proxies_[pr.pa].state != State::Placed || proxies_[pr.pb].state != State::Placed;
  });
}

}  // namespace tv
