#pragma once
// Physics: overlap queries, the layer collision matrix, trigger contacts and world settings.
// Include this one header for everything: colliders, rigid bodies and layers come with it.
//
// Queries. OverlapSphere finds the colliders whose shape touches a sphere. Only enabled colliders
// on active scene objects count: never templates, never objects (or components) waiting for their
// end-of-frame destruction. Results come in collider creation order. OverlapSphereNonAlloc writes
// into the caller's buffer from slot 0, returns how many it wrote, stops at the buffer's length and
// never touches a slot past the count: callers may rely on earlier results staying there (a stale
// slot whose collider was destroyed reads as none, because it is a Ref).
//
// Grid sync. Queries read collider shapes from a uniform grid, not from the transforms directly.
// The grid takes the transforms' current poses at the start of every frame (input phase), at the
// physics step and whenever SyncTransforms() is called; a query made outside a frame (test and
// set-up code) first syncs if any transform moved. Within a frame, a collider created or enabled
// is found by the next query at once, and a collider moved is found at its new place from the next
// sync on, so queries stay local and cheap (set autoSyncTransforms to sync before every query that
// follows a move, at a cost that grows with the number of colliders). A sync re-reads poses only
// when some transform changed (Transform::MoveEpoch) and re-bins only colliders that changed cell.
// Edits of a collider's own fields (center, radius, size, height, direction) that come with no
// move are picked up at the physics step or by SyncTransforms().
//
// Trigger contacts. In the physics step, after bodies move, a pair of colliders touches when their
// shapes overlap, both are enabled on active objects, their layers collide (IgnoreLayerCollision),
// at least one of the two is a trigger and at least one of the two objects carries a Rigidbody
// (kinematic or not). When a pair starts touching, OnTriggerEnter(other) is called once on every
// component of each of the two objects (enabled or not, as long as the object is active). A pair
// that stays touching reports nothing more; one that separates (or is disabled) and touches again
// enters again. Two colliders of one object never touch each other. New pairs are delivered in
// creation order of their colliders; a pair that an earlier handler of the same step switched off
// (collider disabled, object deactivated) is not delivered.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/rigidbody.h"

namespace tv {

enum class QueryTriggerInteraction {
  UseGlobal,  // follow Physics::queriesHitTriggers
  Ignore,     // triggers are never found
  Collide,    // triggers are found like any collider
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0};
  float distance = 0;
};

class Physics {
 public:
  // Settings (process-wide; ResetSettings restores the defaults).
  static inline Vec3 gravity{0.0f, -9.81f, 0.0f};
  static inline bool queriesHitTriggers = true;
  static inline bool autoSyncTransforms = false;
  // Edge of a grid cell in world units (default 4). Changing it re-bins every collider.
  static void SetGridCellSize(float size);
  static float gridCellSize();
  // Layers a and b stop (ignore = true) or start touching each other in trigger contacts. Layers
  // outside 0..31 throw std::out_of_range. By default every layer touches every layer.
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);
  static void ResetSettings();

  static std::vector<Collider*> OverlapSphere(Vec3 center, float radius, int layerMask = kAllLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::Collide);
  static int OverlapSphereNonAlloc(Vec3 center, float radius, std::span<Ref<Collider>> results,
                                   int layerMask = kAllLayers,
                                   QueryTriggerInteraction q = QueryTriggerInteraction::Collide);
  // The nearest collider the ray from `origin` along `direction` meets within maxDistance.
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = INFINITY,
                      int layerMask = kAllLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::Collide);
  // Brings the grid up to the transforms' current poses now.
  static void SyncTransforms();

 private:
  friend class PhysicsWorld;
  // Bit b of collisionRows_[a] is set when layers a and b touch.
  static uint32_t collisionRows_[kLayerCount];
  static float cellSize_;
};

}  // namespace tv
