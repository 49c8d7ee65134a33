/*
 * Turns the active renderers, particle systems and labels into one frame. Draw sets up the camera,
 * fog and sun, opens the 3D batch with Begin, adds primitives and flushes them; labels follow
 * through the 2D painter because they test against the depth that flush leaves. While walking the
 * renderers it also gathers the road's extent and the fortress's band, so the floor and the
 * landscape can be laid only after that loop. Patterns, poses and bands are read out of texture,
 * shader and animation state names.
 */
#include "platform/desktop/scene_painter.h"

#include "platform/desktop/model_transforms.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/media/media.h"

namespace desktop {
namespace {

using tv::Color;
using tv::Mat4;
using tv::Vec3;

using namespace xf;

// Ignores case in `hay` only: the needle must be given in lower case or its capitals will not
// match. An empty needle matches everything.
bool Contains(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return false;
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    bool ok = true;
    for (size_t k = 0; k < needle.size() && ok; ++k)
      ok = std::tolower(static_cast<unsigned char>(hay[i + k])) == needle[k];
    if (ok) return true;
  }
  return false;
}

// A factor above 1 lightens, and the clamp stops a channel at 1 (0.8 by 1.3 gives 1, not 1.04).
// Alpha is kept.
Color Shade(const Color& c, float k) { return Color(glm::clamp(Vec3(c) * k, Vec3(0), Vec3(1)), c.w); }

// A repeatable value from 0 to 1, both included, in 65536 steps. The same input gives the same
// value in every frame, which keeps hashed scenery and phases from flickering.
float Hash01(uint64_t v) {
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  v ^= v >> 33;
  return float(v & 0xffff) / 65535.0f;
}


// The look of the land beside the road for each band of levels (the band follows the fortress's
// skin, "fort_N"): ground, tree crowns, trunks and rocks, and what lies in the fields.
struct Landscape {
  Color ground, crown, trunk, rock;
  enum Kind { Trees, Autumn, Desert, Snow, Ash } kind;
};

// The rows stand in band order, 0 to 4, and a band outside that range takes the nearest row.
const Landscape& LandscapeFor(int band) {
  static const Landscape bands[] = {
      {{0.47f, 0.78f, 0.38f, 1}, {0.24f, 0.62f, 0.3f, 1}, {0.45f, 0.3f, 0.18f, 1}, {0.62f, 0.63f, 0.66f, 1}, Landscape::Trees},
      {{0.72f, 0.74f, 0.36f, 1}, {0.93f, 0.52f, 0.18f, 1}, {0.42f, 0.28f, 0.18f, 1}, {0.66f, 0.6f, 0.55f, 1}, Landscape::Autumn},
      {{0.93f, 0.8f, 0.52f, 1}, {0.36f, 0.64f, 0.32f, 1}, {0.5f, 0.36f, 0.2f, 1}, {0.82f, 0.58f, 0.4f, 1}, Landscape::Desert},
      {{0.9f, 0.94f, 0.98f, 1}, {0.2f, 0.45f, 0.38f, 1}, {0.4f, 0.3f, 0.25f, 1}, {0.6f, 0.66f, 0.74f, 1}, Landscape::Snow},
      {{0.42f, 0.36f, 0.4f, 1}, {0.45f, 0.3f, 0.42f, 1}, {0.25f, 0.2f, 0.2f, 1}, {0.3f, 0.28f, 0.32f, 1}, Landscape::Ash},
  };
  return bands[std::clamp(band, 0, 4)];
}

// The number wraps round the five bands: "fort_7" gives 2. Anything that is not "fort_" followed
// by digits alone gives -1, which Draw's max then ignores. The cap at 1000 keeps a long run of
// digits from overflowing.
int BandOfSkin(std::string_view texture) {
  if (texture.size() < 6 || texture.substr(0, 5) != "fort_") return -1;
  int n = 0;
  for (char c : texture.substr(5)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    n = std::min(n * 10 + (c - '0'), 1000);
  }
  return n % 5;
}

}  // namespace

// The first match wins, so the order matters: a state named "RunPunch" is a Punch because "run" is
// tested last. Unknown and empty names stand.
Pose PoseForState(std::string_view s) {
  if (Contains(s, "fall")) return Pose::FallDown;
  if (Contains(s, "fly") || Contains(s, "float")) return Pose::FloatFly;
  if (Contains(s, "dance")) return Pose::Dance;
  if (Contains(s, "kick")) return Pose::Kick;
  if (Contains(s, "punch") || Contains(s, "attack")) return Pose::Punch;
  if (Contains(s, "run")) return Pose::Run;
  return Pose::Stand;
}

// Tested in order, first match wins: "road_brick" is a Road, and a name with both "wall" and
// "crack" is a Brick. A new keyword must be placed with the words it may occur beside in mind.
Pattern PatternForTexture(std::string_view t) {
  if (t.empty()) return Pattern::Plain;
  if (Contains(t, "road") || Contains(t, "path")) return Pattern::Road;
  if (Contains(t, "finish") || Contains(t, "checker")) return Pattern::Checker;
  if (Contains(t, "stripe") || Contains(t, "hazard")) return Pattern::Stripes;
  if (Contains(t, "brick") || Contains(t, "fort") || Contains(t, "wall")) return Pattern::Brick;
  if (Contains(t, "grass") || Contains(t, "ground")) return Pattern::Grass;
  if (Contains(t, "crack")) return Pattern::Cracked;
  return Pattern::Plain;
}

// Gives 0 to 3: "stripe_b" is 1, "road_2" is 2 and "road_6" is 2 again. No suffix, or one that is
// neither a single letter nor all digits, gives 0.
int PatternVariant(std::string_view t) {
  // A suffix after the last '_' tells variants apart: a letter ("stripe_b") or a number ("road_2").
  size_t cut = t.rfind('_');
  if (cut == std::string_view::npos || cut + 1 >= t.size()) return 0;
  std::string_view suffix = t.substr(cut + 1);
  if (suffix.size() == 1 && std::isalpha(static_cast<unsigned char>(suffix[0])))
    return (std::tolower(static_cast<unsigned char>(suffix[0])) - 'a') % 4;
  int n = 0;
  for (char c : suffix) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    // Keeping three digits prevents overflow and leaves the result unchanged, since 1000 is a
    // multiple of 4.
    n = (n * 10 + (c - '0')) % 1000;
  }
  return n % 4;
}

void ScenePainter::Part(Primitive p, const Mat4& m, const Color& c, Pattern pat, tv::Vec4 params) {
  r3_.Add(p, m, c, pat, params);
}

void ScenePainter::Figure(const Mat4& m, const Color& c, const FigurePose& pose) { r3_.AddFigure(m, c, pose); }

// Fits a unit shape to the mesh's local bounds, then hands it to the drawing function that the
// mesh table holds for the name. A side of no thickness, such as a flat mesh's height, counts as 1
// so the matrix does not collapse along that axis.
void ScenePainter::DrawMesh(std::string_view mesh, const Mat4& world, const Color& c, Pattern pattern,
                            tv::Vec4 params, Pose pose, float phase, float time) {
  tv::MeshBounds b = tv::Renderer::MeshLocalBounds(mesh);
  Vec3 size = b.size();
  for (int i = 0; i < 3; ++i)
    if (size[i] < 1e-4f) size[i] = 1;
  const Mat4 m = world * T(b.center.x, b.center.y, b.center.z) * S(size.x, size.y, size.z);
  if (const MeshKind* kind = FindMeshKind(mesh)) {
    kind->draw(MeshDraw{*this, m, c, pattern, params, pose, phase, time});
    return;
  }
  // A name the table does not know is a fault in the game or its data: said once, and drawn so
  // that nobody takes it for a real piece.
  if (unknownMeshes_.insert(std::string(mesh)).second)
    tv::Log::Error("desktop: unknown mesh \"{}\": drawn as a magenta box", mesh);
  Part(Primitive::Cube, m, Color(1, 0, 1, 1), Pattern::Checker);
}

// Grows the extent by one road piece. The bits of i choose the signs of a corner (5 is +x, -y,
// +z), and each corner is taken to world space, so turned pieces are measured properly. The half
// width is the largest distance from x = 0, not half the span: a piece from -3 to 5 gives 5. The
// first corner sets top, zMin and zMax outright, as there is nothing to compare it with yet.
void RoadExtent::Include(const Mat4& world, const tv::MeshBounds& b) {
  for (int i = 0; i < 8; ++i) {
    Vec3 corner = b.center + Vec3(i & 1 ? b.extents.x : -b.extents.x, i & 2 ? b.extents.y : -b.extents.y,
                                  i & 4 ? b.extents.z : -b.extents.z);
    Vec3 w = Vec3(world * tv::Vec4(corner, 1));
    halfWidth = std::max(halfWidth, std::abs(w.x));
    top = found ? std::max(top, w.y) : w.y;
    zMin = found ? std::min(zMin, w.z) : w.z;
    zMax = found ? std::max(zMax, w.z) : w.z;
    found = true;
  }
}

// Needs a road that has been found and a batch that is open, since it reads the frame's
// view-projection matrix and adds to the same batch. The count returned covers hills, trees, rocks
// and bushes, not the kerbs or the strip in the fields.
int ScenePainter::DrawLandscape(const RoadExtent& road, int band, const Vec3& eye, const Vec3& fwd, float fogFar,
                                float time) {
  const Landscape& L = LandscapeFor(band);
  const Mat4 vp = r3_.viewProjection();
  int count = 0;
  // The floor lies a little below the road's top, so the road reads as a raised causeway.
  const float bankY = road.top - 0.3f, inner = road.halfWidth + 0.05f, far = fogFar * 1.2f;
  for (int side = -1; side <= 1; side += 2) {
    // A kerb of stone along the road's edge.
    r3_.Add(Primitive::Cube, T(float(side) * (inner + 0.15f), bankY + 0.1f, eye.z + far * 0.4f) * S(0.3f, 0.25f, far * 1.2f),
            Shade(L.rock, 0.9f));
  }
  // Something in the fields on the left: a river (green and snowy bands), ploughed rows otherwise.
  const float stripX = -(inner + 9.0f);
  if (L.kind == Landscape::Trees || L.kind == Landscape::Snow) {
    Color water = L.kind == Landscape::Snow ? Color(0.62f, 0.8f, 0.92f, 1) : Color(0.25f, 0.55f, 0.85f, 1);
    r3_.Add(Primitive::Plane, T(stripX, bankY + 0.02f, eye.z + far * 0.4f) * S(7, 1, far * 1.2f), water, Pattern::Grass);
    // The sand overlaps the water: it starts 3.2 from the river's middle while the water ends at
    // 3.5. Lying 0.005 lower, it is covered there instead of fighting the water for the same
    // depth.
    for (int side = -1; side <= 1; side += 2)
      r3_.Add(Primitive::Plane, T(stripX + float(side) * 3.8f, bankY + 0.015f, eye.z + far * 0.4f) * S(1.2f, 1, far * 1.2f),
              Color(0.86f, 0.8f, 0.6f, 1));
  } else {
    Color row = Shade(L.ground, 0.8f);
    // The strip is 1.2 `far` long with 0.2 `far` tiles, so a tile stays 6 units long whatever the
    // fog distance.
    r3_.Add(Primitive::Plane, T(stripX, bankY + 0.02f, eye.z + far * 0.4f) * S(8, 1, far * 1.2f), row, Pattern::Stripes,
            tv::Vec4(2, 0, 0, far * 0.2f));
  }
  // Hills on the horizon, half lost in the haze.
  for (int i = -4; i <= 4; ++i) {
    // Leaves a gap in the middle, where the road meets the horizon. The hills are placed from the
    // eye's z, so they keep their distance as it advances, while the hash of i keeps their shapes.
    if (i == 0) continue;
    float h = Hash01(uint64_t(i + 100) * 7919u);
    float x = float(i) * 26.0f + (h - 0.5f) * 10.0f;
    float z = eye.z + fogFar * (0.78f + 0.1f * h);
    r3_.Add(Primitive::Ball, T(x, bankY, z) * S(34 + 20 * h, 14 + 12 * h, 24), Shade(L.crown, 0.8f + 0.3f * h));
    ++count;
  }
  // Trees, rocks and bushes on a grid of cells along the road, each cell hashed from its place so
  // the land stays put as the camera moves; cells outside the view are not drawn.
  const float cell = 4.0f;
  // Floor, not a plain cast, because a cast rounds negative positions towards zero: z = -1 belongs
  // to cell -1. The range starts 10 units behind the eye and stops just short of full fog.
  const int first = int(std::floor((eye.z - 10.0f) / cell)), last = int(std::floor((eye.z + fogFar * 0.95f) / cell));
  for (int ci = first; ci <= last; ++ci)
    for (int side = -1; side <= 1; side += 2)
      for (int k = 0; k < (float(ci) * cell - eye.z > 60.0f ? 1 : 3); ++k) {
        // Cell, side (0 or 2) and index sit in separate bits, so no two spots share a seed: cell
        // 3, right side, index 2 gives 768 + 32 + 2 = 802. The casts keep a negative cell distinct
        // too.
        const uint64_t seed = (uint64_t(uint32_t(ci)) << 8) ^ uint64_t(side + 1) << 4 ^ uint64_t(k);
        const float h1 = Hash01(seed * 2654435761u + 1), h2 = Hash01(seed * 40503u + 7), h3 = Hash01(seed * 97u + 13);
        float off = 1.6f + h1 * h1 * 30.0f;  // thicker near the road, thinning out
        // The strip's middle is also 9 from the edge, so offsets between 4 and 14 would land on or
        // beside it; they move 10 outwards. With h1 = 0.5 the offset is 9.1 and becomes 19.1.
        if (side < 0 && L.kind != Landscape::Desert && L.kind != Landscape::Ash && std::abs(off - 9.0f) < 5.0f)
          off += 10.0f;  // keep the river or fields clear
        const float x = float(side) * (inner + off), z = (float(ci) + h2) * cell;
        const float size = 0.8f + 0.7f * h3;
        tv::Vec4 clip = vp * tv::Vec4(x, bankY + 2.0f * size, z, 1);
        // Drops what is at or behind the eye, where the sideways test would mean nothing, then
        // what is off to either side. The margin grows with the item's size, so a crown does not
        // vanish while part of it still shows.
        if (clip.w < 0.5f || std::abs(clip.x) > clip.w * 1.15f + 4.0f * size) continue;
        const Mat4 at = T(x, bankY, z) * RY(h2 * 360.0f);
        // Just over half the spots become trees, a quarter rocks and the rest bushes.
        const float pick = Hash01(seed * 31u + 3);
        if (pick < 0.55f) {
          // A tree: a pine in the snow and ash, a cactus in the desert, a round crown elsewhere.
          if (L.kind == Landscape::Desert) {
            r3_.Add(Primitive::Limb, at * T(0, 1.1f * size, 0) * S(0.5f * size, 2.2f * size, 0.5f * size), L.crown);
            for (int a = -1; a <= 1; a += 2)
              r3_.Add(Primitive::Limb, at * T(0.45f * float(a) * size, 1.3f * size, 0) * S(0.3f * size, 0.9f * size, 0.3f * size),
                      L.crown);
          } else if (L.kind == Landscape::Snow || L.kind == Landscape::Ash || h3 > 0.6f) {
            r3_.Add(Primitive::Limb, at * T(0, 0.4f * size, 0) * S(0.3f * size, 0.8f * size, 0.3f * size), L.trunk);
            r3_.Add(Primitive::Cone, at * T(0, 1.6f * size, 0) * S(1.6f * size, 2.2f * size, 1.6f * size), L.crown);
            if (L.kind == Landscape::Snow)
              r3_.Add(Primitive::Cone, at * T(0, 2.35f * size, 0) * S(0.8f * size, 0.8f * size, 0.8f * size), Color(0.97f, 0.98f, 1, 1));
          } else {
            r3_.Add(Primitive::Limb, at * T(0, 0.6f * size, 0) * S(0.3f * size, 1.2f * size, 0.3f * size), L.trunk);
            r3_.Add(Primitive::Ball, at * T(0, 1.8f * size, 0) * S(1.8f * size, 1.6f * size, 1.8f * size),
                    Shade(L.crown, 0.9f + 0.2f * h1));
          }
        } else if (pick < 0.8f) {
          r3_.Add(Primitive::Ball, at * T(0, 0.15f * size, 0) * S(1.1f * size, 0.7f * size, 0.9f * size), Shade(L.rock, 0.9f + 0.2f * h3));
        } else {
          r3_.Add(Primitive::Ball, at * T(0, 0.3f * size, 0) * S(1.0f * size, 0.7f * size, 1.0f * size), Shade(L.crown, 1.1f));
        }
        ++count;
      }
  (void)time;
  return count;
}

// Draws one whole frame and returns what it counted. With no main camera it uses a fixed view from
// above and behind the origin, and a height of 0 is taken as 1 so the aspect stays finite.
SceneStats ScenePainter::Draw(int w, int h, float time) {
  SceneStats stats;
  const float aspect = float(w) / float(std::max(1, h));
  SceneLighting light;
  Mat4 view(1), proj = glm::perspective(60.0f * tv::kDeg2Rad, aspect, 0.3f, 400.0f);
  Vec3 eye(0, 10, -12), forward(0, -0.5f, 1);
  float farClip = 400;
  r3_.frontFaceClockwise = false;
  if (tv::Camera* cam = tv::Camera::main()) {
    r3_.frontFaceClockwise = true;
    view = cam->viewMatrix();
    proj = cam->projectionMatrix(aspect);
    eye = cam->transform()->position();
    forward = cam->transform()->forward();
    farClip = cam->farClip;
  } else {
    Mat4 look = glm::lookAt(eye, eye + forward, Vec3(0, 1, 0));
    view = look;
  }
  // Fog is complete at or before the far plane, which hides the cut there: a far clip of 400 gives
  // fog from 76.5 to 170.
  light.fogFar = std::min(farClip, 170.0f);
  light.fogNear = light.fogFar * 0.45f;
  // The first active directional light is the sun. Its direction is reversed because the lighting
  // wants the way towards the sun; with no such light the default stays.
  for (tv::Light* l : tv::Light::Active())
    if (l->type == tv::Light::Type::Directional) {
      light.sunDirection = -l->transform()->forward();
      break;
    }
  r3_.Begin(view, proj, eye, light);
  r3_.DrawSky();
  // The world's floor: a wide meadow below the road, following the camera and fading into the
  // horizon, so a scene made only of a road still sits in a landscape.

  const Vec3 fwd = tv::Normalized(forward);
  RoadExtent road;
  int band = 0;
  for (tv::Renderer* r : tv::Renderer::Active()) {
    if (!r->visible()) continue;
    tv::Transform* tr = r->transform();
    Vec3 pos = tr->position();
    Vec3 toObj = pos - eye;
    // Skip what lies well behind the camera or past the far plane.
    float along = glm::dot(toObj, fwd);
    const std::string& mesh = r->mesh;
    const MeshKind* kind = FindMeshKind(mesh);
    // The test below looks at the position alone, which says little about a mesh that can reach
    // far from it. Such kinds, and unknown names, are therefore drawn wherever they are; the
    // others get 6 units of slack behind the eye.
    const bool large = !kind || kind->neverCulled;
    if (!large && (along < -6.0f || along > farClip)) continue;

    const tv::Material* mat = r->sharedMaterial.get();
    Color color = mat ? mat->color : Color(0.8f, 0.8f, 0.8f, 1);
    Pattern pattern = mat ? PatternForTexture(mat->mainTexture) : Pattern::Plain;
    int variant = mat ? PatternVariant(mat->mainTexture) : 0;
    tv::Vec4 params(0, 0, 0, 1);
    Mat4 world = tr->localToWorldMatrix();
    if (mat) {
      // The shader overrides the texture's pattern. A road texture on an unlit material is thus
      // left out of the road's extent further down.
      if (mat->shader == "unlit" || mat->shader == "particle") pattern = Pattern::Unlit;
      params.y = mat->mainTextureOffset.x;
      params.z = mat->mainTextureOffset.y;
      // The z column's length is the world scale along z. A road repeats its tile about every 4
      // units: a 40-unit piece gets 10 repeats times the material's scale, and a short one at
      // least 1.
      float lengthZ = glm::length(Vec3(world[2])) * tv::Renderer::MeshLocalBounds(mesh).size().z;
      params.w = mat->mainTextureScale.y * (pattern == Pattern::Road ? std::max(1.0f, lengthZ / 4.0f) : 1.0f);
      color += Color(Vec3(mat->emission), 0);
    }
    Pose pose = Pose::Stand;
    // A starting phase from the serial number keeps a crowd from moving in step.
    float phase = Hash01(r->serial()) * 6.2831853f;
    const bool figure = kind && kind->figure;
    if (figure) {
      tv::Animator* an = r->GetComponent<tv::Animator>();
      if (!an) an = r->GetComponentInParent<tv::Animator>();
      if (an) {
        pose = PoseForState(an->currentState());
        float nt = an->normalizedTime();
        // Strikes drop the random offset so the blow falls where the animation has it: a time of
        // 1.25 is a quarter of the way through the cycle. Other poses keep the offset and run on.
        phase = (pose == Pose::Kick || pose == Pose::Punch) ? std::fmod(nt, 1.0f) * 6.2831853f
                                                            : phase + nt * 6.2831853f;
      } else {
        phase += time * 10.0f;
      }
      tv::MeshBounds fb = tv::Renderer::MeshLocalBounds(mesh);
      // The bottom centre of the bounds in world space, so the shadow sits under the feet whatever
      // the figure's scale or pivot.
      Vec3 feet = Vec3(world * tv::Vec4(fb.center.x, fb.center.y - fb.extents.y, fb.center.z, 1));
      float width = glm::length(Vec3(world[0])) * std::max(0.5f, fb.size().x);
      r3_.AddShadow(feet, width * 0.9f);
    }
    if (pattern == Pattern::Road) road.Include(world, tv::Renderer::MeshLocalBounds(mesh));
    // With several fortresses in the scene the highest band decides the land.
    if (mat && mesh == "fortress") band = std::max(band, BandOfSkin(mat->mainTexture));
    params.x = float(variant);
    DrawMesh(mesh, world, color, pattern, params, pose, phase, time);
    ++stats.renderers;
  }

  // Beside a road the floor rises to just below its top, in the colour of the level's band, with
  // the land's scenery on it.
  const bool land = road.found && scenery;
  // A groundHeight of -1e5 or lower turns the plain floor off; a road with scenery brings its own
  // floor regardless.
  if (groundHeight > -1e5f || land) {
    // Must agree with bankY in DrawLandscape, or the trees and kerbs would float above the floor
    // or sink into it.
    const float y = land ? road.top - 0.3f : groundHeight;
    const Color ground = land ? LandscapeFor(band).ground : groundColor;
    const float size = farClip * 2.5f, x0 = eye.x - size * 0.5f, x1 = eye.x + size * 0.5f;
    // The floor is shifted ahead, where the view needs it: for a far clip of 400 it spans 1000,
    // from 380 behind the eye to 620 ahead.
    const float z0 = eye.z + farClip * 0.3f - size * 0.5f, z1 = z0 + size;
    auto piece = [&](float ax, float bx, float az, float bz) {
      // Pieces that come out empty or inside out are dropped here, so the calls below need no
      // cases for a road lying partly or wholly outside the floor.
      if (bx - ax < 1e-3f || bz - az < 1e-3f) return;
      r3_.Add(Primitive::Plane, T((ax + bx) * 0.5f, y, (az + bz) * 0.5f) * S(bx - ax, 1, bz - az), ground, Pattern::Grass);
    };
    if (land) {
      // Not under the road: the road hides it, and a software rasteriser pays for hidden pixels too.
      const float hw = road.halfWidth;
      // Four pieces around the road's rectangle: left and right at full length, then the strip
      // between them before the road starts and after it ends.
      piece(x0, std::min(-hw, x1), z0, z1);
      piece(std::max(hw, x0), x1, z0, z1);
      piece(std::max(-hw, x0), std::min(hw, x1), z0, std::min(road.zMin, z1));
      piece(std::max(-hw, x0), std::min(hw, x1), std::max(road.zMax, z0), z1);
    } else {
      piece(x0, x1, z0, z1);
    }
  }
  if (land) stats.scenery = DrawLandscape(road, band, eye, fwd, light.fogFar, time);

  for (tv::ParticleSystem* ps : tv::ParticleSystem::Active()) {
    bool unlit = false;
    if (auto* pr = ps->particleRenderer(); pr && pr->sharedMaterial)
      unlit = pr->sharedMaterial->shader == "unlit" || pr->sharedMaterial->shader == "particle";
    for (const auto& p : ps->particles()) {
      // The scale is half the particle's size and at least 0.01, so one that has shrunk to nothing
      // still has a valid matrix. The spin follows from its age, so no rotation has to be stored.
      float s = std::max(0.02f, p.size) * 0.5f;
      Mat4 m = T(p.position.x, p.position.y, p.position.z) * RY(p.age * 300.0f) * RX(p.age * 220.0f) * S(s);
      r3_.Add(Primitive::Cube, m, p.color, unlit ? Pattern::Unlit : Pattern::Plain);
      ++stats.particles;
    }
  }
  r3_.Flush();

  // Labels last, tested against the depth of the scene but not writing it; those drawn on top come
  // after all the others, over the scene.
  const Mat4 vp = r3_.viewProjection();
  tv::Quat camRot = tv::Camera::main() ? tv::Camera::main()->transform()->rotation() : tv::QuatIdentity();
  std::vector<tv::TextLabel3D*> labels(tv::TextLabel3D::Active().begin(), tv::TextLabel3D::Active().end());
  // Works on a copy, leaving the active list's order alone. The stable partition keeps that order
  // within both groups, so overlapping labels do not swap from frame to frame.
  std::stable_partition(labels.begin(), labels.end(), [](const tv::TextLabel3D* l) { return !l->drawOnTop; });
  for (tv::TextLabel3D* l : labels) {
    if (l->text.empty()) continue;
    tv::Transform* tr = l->transform();
    Vec3 pos = tr->position();
    // Labels behind the eye or closer than half a unit are skipped, as projecting them would give
    // huge or mirrored text.
    if (glm::dot(pos - eye, fwd) < 0.5f) continue;
    tv::Quat rot = l->faceCamera ? camRot : tr->rotation();
    Vec3 sc = tr->lossyScale();
    Mat4 model = T(pos.x, pos.y, pos.z) * glm::mat4_cast(rot) * S(sc.x, sc.y, sc.z);
    // Every label has a matrix of its own, hence a Begin and Flush for each one drawn.
    p2_.Begin(vp * model, !l->drawOnTop);
    // Makes characterSize the height of a line: if the font's line is 1.25 at size 1, a
    // characterSize of 1 gives size 0.8. The floor of 0.5 guards against a font that reports
    // almost no height.
    const float size = l->characterSize / std::max(0.5f, p2_.font().LineHeight(1.0f));
    HAlign ha = l->alignment == tv::TextLabel3D::Alignment::Left    ? HAlign::Left
                : l->alignment == tv::TextLabel3D::Alignment::Right ? HAlign::Right
                                                                    : HAlign::Center;
    float outline = l->outline ? l->outlineWidth * l->characterSize : 0;
    if (l->background.w > 0.003f) {
      // The plate: a pill around the text's ink band (centred on the label's line), drawn first.
      const tv::Vec2 ink = p2_.font().Measure(l->text, size, l->bold);
      const float pad = l->backgroundPadding * l->characterSize + outline;
      const float halfH = size * 0.5f + pad, w = std::max(ink.x + 2 * pad, 2 * halfH);  // a round plate at least
      // Text is anchored at x = 0, so the plate must follow its alignment. With ink 2 wide and a
      // pad of 0.25 it spans -0.25 to 2.25 for left, -2.25 to 0.25 for right and -1.25 to 1.25 for
      // centred text.
      const float x0 = ha == HAlign::Left ? -pad : ha == HAlign::Right ? pad - w : -w * 0.5f;
      p2_.RoundedRect({x0, -halfH}, {x0 + w, halfH}, halfH, l->background);
    }
    p2_.Text(l->text, {0, 0}, {0, 0}, size, l->color, ha, VAlign::Middle, l->bold, outline, l->outlineColor);
    p2_.Flush();
    ++stats.labels;
  }
  return stats;
}

}  // namespace desktop
