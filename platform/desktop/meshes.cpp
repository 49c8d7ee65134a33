#include "platform/desktop/meshes.h"

#include <cmath>

namespace desktop {
namespace {

using tv::Vec2;
using tv::Vec3;
constexpr float kTau = 6.28318530718f;

void Quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  uint32_t base = uint32_t(m.vertices.size());
  m.vertices.push_back({a, n, {0, 0}});
  m.vertices.push_back({b, n, {1, 0}});
  m.vertices.push_back({c, n, {1, 1}});
  m.vertices.push_back({d, n, {0, 1}});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshData Cube() {
  MeshData m;
  const float h = 0.5f;
  Quad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
  Quad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
  Quad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
  Quad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
  Quad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
  Quad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  return m;
}

MeshData Sphere(int rings = 12, int segments = 18) {
  MeshData m;
  for (int r = 0; r <= rings; ++r) {
    float v = float(r) / float(rings);
    float phi = v * 3.14159265f;
    for (int s = 0; s <= segments; ++s) {
      float u = float(s) / float(segments);
      float th = u * kTau;
      const float ring = (r == 0 || r == rings) ? 0.0f : std::sin(phi);  // the poles are one point each
      Vec3 n(ring * std::sin(th), r == rings ? -1.0f : std::cos(phi), ring * std::cos(th));
      m.vertices.push_back({n * 0.5f, n, {u, v}});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      uint32_t a = uint32_t(r * (segments + 1) + s), b = a + uint32_t(segments + 1);
      m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  return m;
}

// Side of a (possibly tapered) tube between y0 (radius r0) and y1 (radius r1), plus caps.
MeshData Lathe(float r0, float r1, int segments, bool caps) {
  MeshData m;
  const float y0 = -0.5f, y1 = 0.5f;
  float slope = (r0 - r1);  // normal tilt for a cone
  for (int s = 0; s <= segments; ++s) {
    float u = float(s) / float(segments);
    float th = u * kTau;
    Vec3 dir(std::sin(th), 0, std::cos(th));
    Vec3 n = glm::normalize(Vec3(dir.x, slope, dir.z));
    m.vertices.push_back({Vec3(dir.x * r0, y0, dir.z * r0), n, {u, 0}});
    m.vertices.push_back({Vec3(dir.x * r1, y1, dir.z * r1), n, {u, 1}});
  }
  for (int s = 0; s < segments; ++s) {
    uint32_t a = uint32_t(s * 2);
    m.indices.insert(m.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
  }
  if (!caps) return m;
  for (int side = 0; side < 2; ++side) {
    float y = side ? y1 : y0, r = side ? r1 : r0;
    if (r <= 0) continue;
    Vec3 n(0, side ? 1.0f : -1.0f, 0);
    uint32_t centre = uint32_t(m.vertices.size());
    m.vertices.push_back({Vec3(0, y, 0), n, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s) {
      float th = float(s) / float(segments) * kTau;
      m.vertices.push_back({Vec3(std::sin(th) * r, y, std::cos(th) * r), n,
                            {0.5f + 0.5f * std::sin(th), 0.5f + 0.5f * std::cos(th)}});
    }
    for (int s = 0; s < segments; ++s) {
      uint32_t a = centre + 1 + uint32_t(s);
      if (side)
        m.indices.insert(m.indices.end(), {centre, a, a + 1});
      else
        m.indices.insert(m.indices.end(), {centre, a + 1, a});
    }
  }
  return m;
}

MeshData Plane() {
  MeshData m;
  Quad(m, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}, {0, 1, 0});
  // uv: x across, z along (v grows with +Z).
  m.vertices[0].uv = {0, 1};
  m.vertices[1].uv = {1, 1};
  m.vertices[2].uv = {1, 0};
  m.vertices[3].uv = {0, 0};
  return m;
}

MeshData Disc(int segments) {
  MeshData m;
  Vec3 n(0, 1, 0);
  m.vertices.push_back({Vec3(0), n, {0, 0}});
  for (int s = 0; s <= segments; ++s) {
    float th = float(s) / float(segments) * kTau;
    // uv.x carries the distance from the centre (0 centre, 1 rim) for soft edges.
    m.vertices.push_back({Vec3(std::sin(th) * 0.5f, 0, std::cos(th) * 0.5f), n, {1, 0}});
  }
  for (int s = 0; s < segments; ++s) m.indices.insert(m.indices.end(), {0u, uint32_t(s + 1), uint32_t(s + 2)});
  return m;
}

// A shadow: two triangles over a square, with uv the point's place across it (-1..1 each way); the
// fragment shader makes it a round soft blob. A fan of triangles from the centre would have every
// one of them touch the blob's middle pixels, and a software rasteriser shades a block of pixels
// for every triangle that touches it.
MeshData Blob() {
  MeshData m;
  const Vec3 n(0, 1, 0);
  const float h = 0.46f;  // as much shadow as the six-sided disc of radius 0.5 it replaces
  for (int c = 0; c < 4; ++c) {
    const float x = (c & 1) ? 1.0f : -1.0f, z = (c & 2) ? 1.0f : -1.0f;
    m.vertices.push_back({Vec3(x * h, 0, z * h), n, {x, z}});
  }
  m.indices = {0, 2, 1, 1, 2, 3};
  return m;
}

// A saw blade: a polygon outline with teeth, extruded along Z.
MeshData Saw(int teeth = 16) {
  MeshData m;
  std::vector<Vec2> outline;
  for (int t = 0; t < teeth; ++t) {
    float a0 = float(t) / float(teeth) * kTau;
    float a1 = (float(t) + 0.7f) / float(teeth) * kTau;
    outline.push_back({std::cos(a0) * 0.38f, std::sin(a0) * 0.38f});
    outline.push_back({std::cos(a1) * 0.5f, std::sin(a1) * 0.5f});
  }
  const float hz = 0.05f;
  for (int side = 0; side < 2; ++side) {
    float z = side ? hz : -hz;
    Vec3 n(0, 0, side ? 1.0f : -1.0f);
    uint32_t centre = uint32_t(m.vertices.size());
    m.vertices.push_back({Vec3(0, 0, z), n, {0, 0}});
    for (const Vec2& p : outline) m.vertices.push_back({Vec3(p.x, p.y, z), n, {1, 0}});
    uint32_t count = uint32_t(outline.size());
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t a = centre + 1 + i, b = centre + 1 + (i + 1) % count;
      if (side)
        m.indices.insert(m.indices.end(), {centre, a, b});
      else
        m.indices.insert(m.indices.end(), {centre, b, a});
    }
  }
  for (size_t i = 0; i < outline.size(); ++i) {
    Vec2 p = outline[i], q = outline[(i + 1) % outline.size()];
    Vec2 e = q - p;
    Vec3 n = glm::normalize(Vec3(e.y, -e.x, 0));
    Quad(m, Vec3(p, -hz), Vec3(q, -hz), Vec3(q, hz), Vec3(p, hz), n);
  }
  return m;
}

MeshData Torus(int segments = 24, int sides = 10) {
  MeshData m;
  const float R = 0.4f, r = 0.1f;
  for (int i = 0; i <= segments; ++i) {
    float u = float(i) / float(segments) * kTau;
    Vec3 centre(std::sin(u) * R, 0, std::cos(u) * R);
    Vec3 out(std::sin(u), 0, std::cos(u));
    for (int j = 0; j <= sides; ++j) {
      float v = float(j) / float(sides) * kTau;
      Vec3 n = out * std::cos(v) + Vec3(0, std::sin(v), 0);
      m.vertices.push_back({centre + n * r, n, {float(i) / float(segments), float(j) / float(sides)}});
    }
  }
  for (int i = 0; i < segments; ++i)
    for (int j = 0; j < sides; ++j) {
      uint32_t a = uint32_t(i * (sides + 1) + j), b = a + uint32_t(sides + 1);
      m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  return m;
}

// A sphere without the seam and pole duplicates: the fewest vertices a smooth round part can have.
void LowSphere(MeshData& m, Vec3 centre, Vec3 radii, int rings, int segments, float part) {
  const uint32_t base = uint32_t(m.vertices.size());
  auto put = [&](Vec3 unit) {
    m.vertices.push_back({centre + unit * radii, glm::normalize(unit / radii), {part, 0}});
  };
  put({0, 1, 0});
  for (int r = 1; r < rings; ++r) {
    float phi = float(r) / float(rings) * 3.14159265f;
    for (int s = 0; s < segments; ++s) {
      float th = float(s) / float(segments) * kTau;
      put({std::sin(phi) * std::sin(th), std::cos(phi), std::sin(phi) * std::cos(th)});
    }
  }
  put({0, -1, 0});
  const uint32_t top = base, bottom = uint32_t(m.vertices.size() - 1);
  auto at = [&](int ring, int s) { return base + 1 + uint32_t((ring - 1) * segments + (s % segments)); };
  for (int s = 0; s < segments; ++s) m.indices.insert(m.indices.end(), {top, at(1, s), at(1, s + 1)});
  for (int r = 1; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      uint32_t a = at(r, s), b = at(r + 1, s), c = at(r, s + 1), d = at(r + 1, s + 1);
      m.indices.insert(m.indices.end(), {a, b, c, c, b, d});
    }
  for (int s = 0; s < segments; ++s) m.indices.insert(m.indices.end(), {bottom, at(rings - 1, s + 1), at(rings - 1, s)});
}

// A rounded bar (arm or leg) of `sides` faces hanging from `top`: two rings of shared vertices with
// smooth normals, a cap at the bottom and, if asked, at the top.
void LowBar(MeshData& m, Vec3 top, Vec3 size, int sides, float part, bool topCap) {
  const uint32_t base = uint32_t(m.vertices.size()), n = uint32_t(sides);
  for (int end = 0; end < 2; ++end)
    for (int c = 0; c < sides; ++c) {
      const float th = (float(c) + 0.5f) / float(sides) * kTau;
      const Vec3 dir(std::sin(th), 0, std::cos(th));
      const Vec3 corner(dir.x * size.x * 0.5f, -size.y * float(end), dir.z * size.z * 0.5f);
      m.vertices.push_back({top + corner, glm::normalize(Vec3(dir.x, end ? -0.6f : 0.6f, dir.z)), {part, 0}});
    }
  for (uint32_t c = 0; c < n; ++c) {
    const uint32_t t0 = base + c, t1 = base + (c + 1) % n, b0 = t0 + n, b1 = t1 + n;
    m.indices.insert(m.indices.end(), {b0, b1, t0, t0, b1, t1});
  }
  for (uint32_t c = 1; c + 1 < n; ++c) {
    if (topCap) m.indices.insert(m.indices.end(), {base, base + c, base + c + 1});
    m.indices.insert(m.indices.end(), {base + n, base + n + c + 1, base + n + c});
  }
}

// One figure for the crowds: 48 vertices and 70 triangles where the six separate parts took 136 and
// 172, and one instance. On a software rasteriser every small triangle costs a block of pixels
// shaded, so the parts are as plain as a figure a few dozen pixels tall allows. The legs' tops lie
// inside the body and have no cap.
MeshData Figure(bool small = false) {
  MeshData m;
  using R = FigureRig;
  // Small on screen, the body and the head are four-sided (44 triangles in all).
  const int rings = small ? 2 : 3, segments = small ? 4 : 5;
  LowSphere(m, {0, 0.1f, 0}, {0.18f, 0.23f, 0.14f}, rings, segments, float(FigurePart::Torso));
  LowSphere(m, {0, 0.36f, 0}, Vec3(0.135f), rings, segments, float(FigurePart::Head));
  for (int side = -1; side <= 1; side += 2) {
    const float s = float(side);
    LowBar(m, {s * R::kHipX, R::kHipY, 0}, {0.17f, 0.4f, 0.17f}, 3,
           float(side < 0 ? FigurePart::LeftLeg : FigurePart::RightLeg), false);
    LowBar(m, {s * R::kShoulderX, R::kShoulderY + 0.02f, 0}, {0.12f, 0.32f, 0.12f}, 3,
           float(side < 0 ? FigurePart::LeftArm : FigurePart::RightArm), true);
  }
  return m;
}

// Drops the triangles of no area (where a sphere's rings meet at a pole, where a cone's side meets
// at the tip): they cover no pixel, and a software rasteriser pays for each triangle all the same.
MeshData WithoutSlivers(MeshData m) {
  std::vector<uint32_t> kept;
  kept.reserve(m.indices.size());
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
               c = m.vertices[m.indices[i + 2]].position;
    if (glm::length(glm::cross(b - a, c - a)) < 1e-9f) continue;
    kept.insert(kept.end(), {m.indices[i], m.indices[i + 1], m.indices[i + 2]});
  }
  m.indices = std::move(kept);
  return m;
}

MeshData Build(Primitive p) {
  switch (p) {
    case Primitive::Cube: return Cube();
    case Primitive::Sphere: return Sphere();
    case Primitive::Cylinder: return Lathe(0.5f, 0.5f, 18, true);
    case Primitive::Cone: return Lathe(0.5f, 0.0f, 18, true);
    case Primitive::Plane: return Plane();
    case Primitive::Disc: return Disc(10);
    case Primitive::Blob: return Blob();
    case Primitive::Saw: return Saw();
    case Primitive::Torus: return Torus();
    // Crowd parts: every vertex counts when hundreds of figures go through a software rasteriser.
    case Primitive::Ball: return Sphere(5, 7);
    case Primitive::Limb: return Lathe(0.5f, 0.5f, 4, false);
    case Primitive::Figure: return Figure();
    case Primitive::Count: break;
  }
  return {};
}

}  // namespace

MeshData BuildPrimitive(Primitive p) { return WithoutSlivers(Build(p)); }

MeshData BuildSmallFigure() { return WithoutSlivers(Figure(true)); }

bool IsFaceted(const MeshData& m) {
  if (m.indices.empty()) return false;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const tv::Vec3 n = m.vertices[m.indices[i]].normal;
    if (m.vertices[m.indices[i + 1]].normal != n || m.vertices[m.indices[i + 2]].normal != n) return false;
  }
  return true;
}

const char* PrimitiveName(Primitive p) {
  static const char* names[] = {"cube", "sphere", "cylinder", "cone", "plane", "disc", "saw", "torus", "ball", "limb", "figure", "blob"};
  return p < Primitive::Count ? names[int(p)] : "?";
}

}  // namespace desktop
