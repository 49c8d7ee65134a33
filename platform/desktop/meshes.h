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

MeshData BuildPrimitive(Primitive p);
const char* PrimitiveName(Primitive p);

}  // namespace desktop
