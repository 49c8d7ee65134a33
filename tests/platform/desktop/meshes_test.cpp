#include <gtest/gtest.h>

#include "platform/desktop/meshes.h"

namespace desktop {
namespace {

class PrimitiveMesh : public ::testing::TestWithParam<Primitive> {};

// Every primitive is a valid indexed triangle list inside the unit box, with unit normals, and its
// triangles wind counter-clockwise seen from the side the normal points to (so back-face culling
// keeps the outside).
TEST_P(PrimitiveMesh, IsClosedToTheUnitBoxAndWoundOutwards) {
  const MeshData m = BuildPrimitive(GetParam());
  ASSERT_FALSE(m.vertices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  ASSERT_GT(m.indices.size(), 0u);
  for (const Vertex& v : m.vertices) {
    for (int a = 0; a < 3; ++a) {
      EXPECT_LE(std::abs(v.position[a]), 0.5f + 1e-4f) << PrimitiveName(GetParam());
    }
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f) << PrimitiveName(GetParam());
  }
  int wrong = 0;
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    ASSERT_LT(m.indices[i], m.vertices.size());
    ASSERT_LT(m.indices[i + 1], m.vertices.size());
    ASSERT_LT(m.indices[i + 2], m.vertices.size());
    const Vertex& a = m.vertices[m.indices[i]];
    const Vertex& b = m.vertices[m.indices[i + 1]];
    const Vertex& c = m.vertices[m.indices[i + 2]];
    tv::Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    EXPECT_GT(glm::length(face), 1e-9f) << PrimitiveName(GetParam()) << " triangle " << i / 3 << " has no area";
    if (glm::dot(face, a.normal + b.normal + c.normal) <= 0) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << PrimitiveName(GetParam()) << " has inward-wound triangles";
}

INSTANTIATE_TEST_SUITE_P(All, PrimitiveMesh,
                         ::testing::Values(Primitive::Cube, Primitive::Sphere, Primitive::Cylinder, Primitive::Cone,
                                           Primitive::Plane, Primitive::Disc, Primitive::Saw, Primitive::Torus,
                                           Primitive::Ball, Primitive::Limb, Primitive::Figure, Primitive::Blob),
                         [](const auto& info) { return std::string(PrimitiveName(info.param)); });

// The faceted meshes are lit once per face (Renderer3D::facetedLight); a round one among them would
// be drawn in flat facets.
TEST(PrimitiveMeshes, OnlyMeshesOfFlatFacesAreFaceted) {
  for (Primitive p : {Primitive::Cube, Primitive::Plane, Primitive::Disc, Primitive::Saw, Primitive::Blob})
    EXPECT_TRUE(IsFaceted(BuildPrimitive(p))) << PrimitiveName(p);
  for (Primitive p : {Primitive::Sphere, Primitive::Cylinder, Primitive::Cone, Primitive::Torus, Primitive::Ball,
                      Primitive::Limb, Primitive::Figure})
    EXPECT_FALSE(IsFaceted(BuildPrimitive(p))) << PrimitiveName(p);
  EXPECT_FALSE(IsFaceted(BuildSmallFigure()));
  EXPECT_FALSE(IsFaceted(MeshData{}));
}

// A figure's triangle takes its colour (the legs are darker) from one of its corners, so no
// triangle may join two parts.
TEST(PrimitiveMeshes, EveryTriangleOfAFigureLiesInOnePart) {
  for (const MeshData& m : {BuildPrimitive(Primitive::Figure), BuildSmallFigure()})
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      const float part = m.vertices[m.indices[i]].uv.x;
      EXPECT_EQ(m.vertices[m.indices[i + 1]].uv.x, part) << "triangle " << i / 3;
      EXPECT_EQ(m.vertices[m.indices[i + 2]].uv.x, part) << "triangle " << i / 3;
    }
}

}  // namespace
}  // namespace desktop
