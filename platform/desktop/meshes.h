#pragma once
// Procedural primitive meshes, built on the CPU once at start-up. Every primitive fits the unit box
// centred on the origin (-0.5..0.5 on each axis), so a model matrix's scale is its size in world
// units. Vertices carry a position, a normal and a texture coordinate.

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace desktop {

enum class Primitive {
  Cube,      // unit cube
  Sphere,    // diameter 1
  Cylinder,  // diameter 1, height 1 along Y
  Cone,      // base diameter 1 at y = -0.5, tip at y = +0.5
  Plane,     // XZ square facing +Y; uv 0..1 across X and along Z
  Disc,      // XZ disc facing +Y, diameter 1
  Saw,       // toothed blade in the XY plane (axis Z), diameter 1, thickness 0.1
  Torus,     // ring in the XZ plane, outer diameter 1, tube diameter 0.2
  Ball,      // low-poly sphere for crowds (figure parts)
  Limb,      // low-poly cylinder for crowds (arms and legs)
  Figure,    // a whole low-poly figure in one mesh, posed in the vertex shader (see FigurePart)
  Blob,      // a square for the soft round shadows under figures (uv across it, -1..1)
  Count
};

struct Vertex {
  tv::Vec3 position;
  tv::Vec3 normal;
  tv::Vec2 uv;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside
};

// The parts of the figure mesh, carried in each vertex's uv.x, so the vertex shader can turn the
// legs at the hips, the arms at the shoulders and the upper body at the waist. The mesh is built in
// its rest pose: standing straight, arms hanging, feet at y = -0.5, head top just under +0.5.
enum class FigurePart { Torso = 0, Head = 1, LeftLeg = 2, RightLeg = 3, LeftArm = 4, RightArm = 5 };
struct FigureRig {
  static constexpr float kHipY = -0.1f;       // legs turn here; the upper body turns about the waist here too
  static constexpr float kHipX = 0.1f;        // each leg's pivot, either side of the middle
  static constexpr float kShoulderX = 0.2f;   // each arm's pivot
  static constexpr float kShoulderY = 0.24f;  // (in the rest pose)
};

MeshData BuildPrimitive(Primitive p);
// True when every triangle has one normal at all three corners (flat faces, as the cube's and the
// plane's): its light is the same all over each face but for what depends on the viewer.
bool IsFaceted(const MeshData& m);
// The figure with fewer faces and the same parts, for figures a few dozen pixels tall.
MeshData BuildSmallFigure();
const char* PrimitiveName(Primitive p);

}  // namespace desktop
