#pragma once
// Draws the running scene: every visible renderer by its mesh (the table in mesh_table.h) with its
// (shared) material's colour, texture pattern and offset, particles in their colours, 3D text
// labels, through the main camera, over a sky gradient. Generic over the engine's models: it knows
// mesh names, never game classes.
//
// Figures take their pose from an Animator on the same object or above it: a name containing
// "run", "dance", "kick" or "punch" (any case) picks that pose; anything else stands.

#include <set>
#include <string>
#include <string_view>

#include "platform/desktop/mesh_table.h"
#include "platform/desktop/painter2d.h"
#include "platform/desktop/renderer3d.h"
#include "platform/engine/math.h"
#include "platform/media/renderer.h"

namespace tv {
class Renderer;
class Material;
}

namespace desktop {

Pose PoseForState(std::string_view animatorState);

// A pattern for a material's texture name ("road*" scrolls with lane lines, "finish"/"checker",
// "stripes"/"hazard", "brick"/"fort*", "grass"); plain colour for anything else.
Pattern PatternForTexture(std::string_view textureName);
// A variant 0..3 of the pattern picked from the name (so switching between "stripe_a" and
// "stripe_b" visibly changes the stripes).
int PatternVariant(std::string_view textureName);

struct SceneStats {
  int renderers = 0, particles = 0, labels = 0, scenery = 0;
};

// How wide the road is and where its top lies, gathered from the renderers with a road pattern.
struct RoadExtent {
  bool found = false;
  float halfWidth = 0, top = 0;
  float zMin = 0, zMax = 0;  // where the road begins and ends along the world's z
  void Include(const tv::Mat4& world, const tv::MeshBounds& localBounds);
};

class ScenePainter : private PartSink {
 public:
  ScenePainter(Renderer3D& renderer, Painter2D& painter) : r3_(renderer), p2_(painter) {}

  // The meadow drawn under everything (set groundHeight to -1e6 for none).
  float groundHeight = -3.0f;
  tv::Color groundColor{0.5f, 0.82f, 0.42f, 1};
  // Banks, trees, rocks, fields and hills beside the road (only where the scene has a road).
  bool scenery = true;

  // Draws the whole scene into the current viewport (logical size w × h for the aspect).
  SceneStats Draw(int logicalWidth, int logicalHeight, float timeSeconds);

  // One renderer's mesh under a world matrix (exposed for the figure and kind tests).
  void DrawMesh(std::string_view mesh, const tv::Mat4& world, const tv::Color& color, Pattern pattern,
                tv::Vec4 params, Pose pose, float phase, float time);

 private:
  void Part(Primitive p, const tv::Mat4& m, const tv::Color& c, Pattern pat = Pattern::Plain,
            tv::Vec4 params = {0, 0, 0, 1}) override;
  void Figure(const tv::Mat4& m, const tv::Color& c, const FigurePose& pose) override;

  int DrawLandscape(const RoadExtent& road, int band, const tv::Vec3& eye, const tv::Vec3& forward, float fogFar,
                    float time);

  Renderer3D& r3_;
  Painter2D& p2_;
  std::set<std::string> unknownMeshes_;  // said once each
};

}  // namespace desktop
