#pragma once
// Renderers: what the desktop front-end draws for a scene object.
//
// `mesh` names a procedural mesh the desktop knows: "cube", "sphere", "cylinder", "capsule",
// "plane", "quad", "runner", "enemy", "boss", "door", "saw", "spike", "hammer", "roller", "hole",
// "key", "fortress", "gate", "flag", "arrow", "rocket", "coin", ... (the window's table,
// platform/desktop/mesh_table.cpp; a name it does not know is a fault the tests catch).
//
// Material semantics follow the engine the game was written against:
//   sharedMaterial  the material this renderer draws with, shared with every renderer holding the
//                   same pointer; a copy of a template shares the template's material, so changing
//                   the template's material (or its fields) at run time changes every copy, and
//                   copies made later start from whatever the template holds then.
//   material()      the first call replaces sharedMaterial with a copy of it for this renderer
//                   alone and returns it; later calls return the same copy. A later assignment to
//                   sharedMaterial drops the copy.

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/game_object.h"
#include "platform/media/active_list.h"
#include "platform/media/material.h"

namespace tv {

// An axis-aligned box: centre and half-size.
struct MeshBounds {
  Vec3 center{0};
  Vec3 extents{0};
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  bool Contains(const Vec3& p) const {
    Vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
  }
  bool Intersects(const MeshBounds& o) const {
    Vec3 d = glm::abs(o.center - center);
    Vec3 e = extents + o.extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
  }
};

class Renderer : public Behaviour<Renderer> {
 public:
  std::string mesh = "cube";
  std::shared_ptr<Material> sharedMaterial;

  Renderer();
  Renderer(const Renderer& o);
  ~Renderer() override;

  // This renderer's own material instance (made on first use; see the banner).
  Material* material();
  void SetSharedMaterial(std::shared_ptr<Material> m) {
    sharedMaterial = std::move(m);
    instanced_ = false;
  }
  bool hasMaterialInstance() const { return instanced_; }

  // Show and hide (the component's enabled flag).
  bool enabled() const { return Component::enabled(); }
  void SetEnabled(bool on) { Component::SetEnabled(on); }
  // Drawn this frame: enabled, on an active object.
  bool visible() const { return isActiveAndEnabled(); }

  // The mesh's box in its own space (unit cube unless the mesh is known to differ: "plane" is
  // 10 x 10 and flat, "cylinder" and "capsule" are 2 high, "quad" is 1 x 1 and flat in x-y).
  static MeshBounds MeshLocalBounds(std::string_view mesh);
  // The world-space box around the mesh as the transform places it.
  MeshBounds bounds() const;

  uint64_t serial() const { return serial_; }
  // Every visible mesh renderer, creation order (particle renderers are not listed).
  static const std::vector<Renderer*>& Active() { return ActiveList<Renderer>::items(); }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // Particle renderers hold a material but are drawn by their particle system.
  virtual bool listed() const { return true; }

 private:
  bool instanced_ = false;
  uint64_t serial_;
};

using MeshRenderer = Renderer;
using SkinnedMeshRenderer = Renderer;

// The material a particle system's particles are drawn with (on the particle system's object).
class ParticleSystemRenderer : public Behaviour<ParticleSystemRenderer, Renderer> {
 public:
  ParticleSystemRenderer() { mesh = "billboard"; }

 protected:
  bool listed() const override { return false; }
};

}  // namespace tv
