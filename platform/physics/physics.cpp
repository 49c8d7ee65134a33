/*
 * Holds the process-wide physics settings and forwards queries to the running PhysicsWorld.
 * Settings can change with no engine running, while queries and SyncTransforms throw
 * std::logic_error when no world is found.
 */
#include "platform/physics/physics.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/physics/physics_world.h"

namespace tv {

uint32_t Physics::collisionRows_[kLayerCount] = {
    ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
    ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
float Physics::cellSize_ = 4.0f;

namespace {
void CheckLayer(int layer) {
  if (layer < 0 || layer >= kLayerCount)
    throw std::out_of_range("layer " + std::to_string(layer) + " is outside 0..31");
}
}  // namespace

void Physics::SetGridCellSize(float size) {
  // The negated comparison turns away NaN as well as zero and negatives.
  if (!(size > 0) || !std::isfinite(size)) throw std::invalid_argument("grid cell size must be a positive number");
  // Only stored here: the world notices the difference at its next sync or query and rebuilds its
  // grids then.
  cellSize_ = size;
}
float Physics::gridCellSize() { return cellSize_; }

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  CheckLayer(a);
  CheckLayer(b);
  if (ignore) {
    // Both rows change together to keep the matrix symmetric, because the trigger search reads
    // just one collider's row. Ignoring 3 and 5 clears bit 5 of row 3 and bit 3 of row 5.
    collisionRows_[a] &= ~(1u << unsigned(b));
    collisionRows_[b] &= ~(1u << unsigned(a));
  } else {
    collisionRows_[a] |= 1u << unsigned(b);
    collisionRows_[b] |= 1u << unsigned(a);
  }
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  CheckLayer(a);
  CheckLayer(b);
  return !(collisionRows_[a] & (1u << unsigned(b)));
}

// Layer names are not touched; LayerMask::ResetNames() restores those.
void Physics::ResetSettings() {
  gravity = Vec3(0.0f, -9.81f, 0.0f);
  queriesHitTriggers = true;
  autoSyncTransforms = false;
  cellSize_ = 4.0f;
  for (auto& row : collisionRows_) row = ~0u;
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, int layerMask, QueryTriggerInteraction q) {
  std::vector<Collider*> out;
  PhysicsWorld::Get().OverlapSphere(center, radius, layerMask, q, out);
  return out;
}

int Physics::OverlapSphereNonAlloc(Vec3 center, float radius, std::span<Ref<Collider>> results, int layerMask,
                                   QueryTriggerInteraction q) {
  return PhysicsWorld::Get().OverlapSphere(center, radius, layerMask, q, results);
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
  // A false result leaves hit unwritten. The world normalises direction, so its length does not
  // scale maxDistance.
  return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, q, hit);
}

// Passing true recomputes every placed collider's shape, even when no transform moved.
void Physics::SyncTransforms() { PhysicsWorld::Get().Sync(true); }

}  // namespace tv
