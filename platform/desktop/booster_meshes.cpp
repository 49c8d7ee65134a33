#include "platform/desktop/booster_meshes.h"

#include <cmath>

#include "platform/desktop/model_transforms.h"

namespace desktop {

using namespace xf;

void ShieldDome(const MeshDraw& d) {
  const tv::Color glass(d.c.x, d.c.y, d.c.z, std::min(d.c.w, 0.18f));
  const tv::Color rim(std::min(1.0f, d.c.x * 0.6f + 0.5f), std::min(1.0f, d.c.y * 0.6f + 0.5f),
                      std::min(1.0f, d.c.z * 0.6f + 0.5f), 0.55f);
  // The shell; its lower half is under the road.
  d.Part(Primitive::Sphere, d.m, glass);
  // A brighter cap near the top reads as the light on curved glass.
  d.Part(Primitive::Sphere, d.m * T(-0.12f, 0.36f, 0.08f) * S(0.22f, 0.08f, 0.22f), tv::Color(1, 1, 1, 0.25f),
         Pattern::Unlit);
  // The rim on the road, and a ring of light rising up the dome and starting again.
  d.Part(Primitive::Torus, d.m * S(1.02f, 0.12f, 1.02f), rim, Pattern::Unlit);
  const float t = std::fmod(d.time * 0.6f, 1.0f);
  const float h = 0.45f * t, r = std::sqrt(std::max(0.0f, 0.25f - h * h)) * 2.0f;
  d.Part(Primitive::Torus, d.m * T(0, h, 0) * S(r, 0.06f, r), tv::Color(rim.x, rim.y, rim.z, 0.5f * (1 - t)),
         Pattern::Unlit);
}

}  // namespace desktop
