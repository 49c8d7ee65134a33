// Renderers: shared and instanced materials, mesh boxes, the draw list.

#include "platform/media/renderer.h"

namespace tv {

Renderer::Renderer() : serial_(NextMediaSerial()) {}

// instanced_ is not copied and stays false, so a copy of a renderer that already made its own
// material shares that material until its first material() call clones it again.
Renderer::Renderer(const Renderer& o)
    : Behaviour<Renderer>(o), mesh(o.mesh), sharedMaterial(o.sharedMaterial), serial_(NextMediaSerial()) {}

Renderer::~Renderer() { ActiveList<Renderer>::Remove(this); }

Material* Renderer::material() {
  if (!instanced_) {
    // With no shared material the instance starts from one named "Default", so this first call
    // does not return null.
    auto copy = sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>("Default");
    copy->name += " (Instance)";
    sharedMaterial = std::move(copy);
    instanced_ = true;
  }
  return sharedMaterial.get();
}

MeshBounds Renderer::MeshLocalBounds(std::string_view m) {
  if (m == "plane") return {Vec3(0), Vec3(5, 0, 5)};
  if (m == "quad") return {Vec3(0), Vec3(0.5f, 0.5f, 0)};
  if (m == "cylinder" || m == "capsule") return {Vec3(0), Vec3(0.5f, 1, 0.5f)};
  return {Vec3(0), Vec3(0.5f)};
}

MeshBounds Renderer::bounds() const {
  const MeshBounds local = MeshLocalBounds(mesh);
  if (!gameObject()) return local;
  const Mat4 m = transform()->localToWorldMatrix();
  Vec3 lo(INFINITY), hi(-INFINITY);
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i pick the sign on x, y and z: i = 5 gives (+, -, +). All eight corners
    // are needed because a rotation can make any of them the extreme.
    Vec3 corner = local.center + Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1) * local.extents;
    Vec3 w = Vec3(m * Vec4(corner, 1));
    lo = glm::min(lo, w);
    hi = glm::max(hi, w);
  }
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void Renderer::OnEnable() {
  if (listed()) ActiveList<Renderer>::Add(this);
}

void Renderer::OnDisable() { ActiveList<Renderer>::Remove(this); }

}  // namespace tv
