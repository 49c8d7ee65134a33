#include "platform/desktop/scene_painter.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/engine/time.h"
#include "platform/media/media.h"

namespace desktop {
namespace {

using tv::Color;
using tv::Mat4;
using tv::Vec3;

Mat4 T(float x, float y, float z) { return glm::translate(Mat4(1), Vec3(x, y, z)); }
Mat4 S(float x, float y, float z) { return glm::scale(Mat4(1), Vec3(x, y, z)); }
Mat4 S(float s) { return S(s, s, s); }
Mat4 RX(float deg) { return glm::rotate(Mat4(1), deg * tv::kDeg2Rad, Vec3(1, 0, 0)); }
Mat4 RY(float deg) { return glm::rotate(Mat4(1), deg * tv::kDeg2Rad, Vec3(0, 1, 0)); }
Mat4 RZ(float deg) { return glm::rotate(Mat4(1), deg * tv::kDeg2Rad, Vec3(0, 0, 1)); }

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

Color Shade(const Color& c, float k) { return Color(glm::clamp(Vec3(c) * k, Vec3(0), Vec3(1)), c.w); }

float Hash01(uint64_t v) {
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  v ^= v >> 33;
  return float(v & 0xffff) / 65535.0f;
}

}  // namespace

Pose PoseForState(std::string_view s) {
  if (Contains(s, "dance")) return Pose::Dance;
  if (Contains(s, "kick")) return Pose::Kick;
  if (Contains(s, "punch") || Contains(s, "attack")) return Pose::Punch;
  if (Contains(s, "run")) return Pose::Run;
  return Pose::Stand;
}

Pattern PatternForTexture(std::string_view t) {
  if (t.empty()) return Pattern::Plain;
  if (Contains(t, "road") || Contains(t, "path")) return Pattern::Road;
  if (Contains(t, "finish") || Contains(t, "checker")) return Pattern::Checker;
  if (Contains(t, "stripe") || Contains(t, "hazard")) return Pattern::Stripes;
  if (Contains(t, "brick") || Contains(t, "fort") || Contains(t, "wall")) return Pattern::Brick;
  if (Contains(t, "grass") || Contains(t, "ground")) return Pattern::Grass;
  return Pattern::Plain;
}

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
    n = (n * 10 + (c - '0')) % 1000;
  }
  return n % 4;
}

void ScenePainter::Part(Primitive p, const Mat4& m, const Color& c, Pattern pat, tv::Vec4 params) {
  r3_.Add(p, m, c, pat, params);
}

// A small rounded figure in the unit box: feet at y = -0.5, head top at +0.5, facing +Z.
void ScenePainter::Figure(const Mat4& m, const Color& c, Pose pose, float phase, float time, int variant) {
  float legSwing = 0, armSwing = 0, bob = 0, lean = 0, twist = 0, armSpread = 8;
  float leftLeg = 0, rightLeg = 0, leftArm = 0, rightArm = 0;
  switch (pose) {
    case Pose::Run: {
      float s = std::sin(phase);
      legSwing = 42 * s;
      armSwing = -48 * s;
      bob = 0.03f * std::abs(std::cos(phase));
      lean = 12;
      leftLeg = legSwing;
      rightLeg = -legSwing;
      leftArm = armSwing;
      rightArm = -armSwing;
      break;
    }
    case Pose::Dance: {
      float s = std::sin(phase);
      twist = 25 * s;
      bob = 0.05f * std::abs(s);
      armSpread = 150 + 20 * s;
      leftLeg = 15 * s;
      rightLeg = -15 * s;
      break;
    }
    case Pose::Kick: {
      float k = std::sin(std::clamp(phase / 6.2831853f, 0.0f, 1.0f) * 3.14159265f);
      rightLeg = -95 * k;
      leftArm = 30 * k;
      rightArm = -20 * k;
      lean = -10 * k;
      break;
    }
    case Pose::Punch: {
      float k = std::sin(std::clamp(phase / 6.2831853f, 0.0f, 1.0f) * 3.14159265f);
      rightArm = -90 * k;
      leftArm = 20 * k;
      twist = -20 * k;
      lean = 8 * k;
      break;
    }
    case Pose::Stand:
      bob = 0.01f * std::sin(time * 2.0f + phase);
      break;
  }
  const Color skin = c;
  const Color dark = Shade(c, 0.72f);
  const float hipY = -0.1f, legLen = 0.4f;
  // Legs pivot at the hips; crowds use the low-poly parts, so hundreds of figures stay cheap.
  Part(Primitive::Limb, m * T(-0.1f, hipY + bob, 0) * RX(leftLeg) * T(0, -legLen / 2, 0) * S(0.15f, legLen, 0.15f), dark);
  Part(Primitive::Limb, m * T(0.1f, hipY + bob, 0) * RX(rightLeg) * T(0, -legLen / 2, 0) * S(0.15f, legLen, 0.15f), dark);
  const Mat4 body = m * T(0, hipY + bob, 0) * RX(lean) * RY(twist);
  Part(Primitive::Ball, body * T(0, 0.2f, 0) * S(0.36f, 0.46f, 0.28f), skin);
  Part(Primitive::Ball, body * T(0, 0.5f, 0) * S(0.27f), skin);
  // Arms pivot at the shoulders.
  for (int side = -1; side <= 1; side += 2) {
    float swing = side < 0 ? leftArm : rightArm;
    Mat4 arm = body * T(0.2f * float(side), 0.34f, 0) * RZ(armSpread * float(side)) * RX(swing) * T(0, -0.15f, 0);
    Part(Primitive::Limb, arm * S(0.1f, 0.32f, 0.1f), skin);
  }
  if (variant == 1) {
    // Enemies wear a dark helmet.
    Part(Primitive::Sphere, body * T(0, 0.56f, 0) * S(0.29f, 0.17f, 0.29f), Shade(c, 0.45f));
  } else if (variant == 2) {
    // Bosses: horns and a belt.
    Part(Primitive::Cone, body * T(-0.1f, 0.66f, 0) * RZ(20) * S(0.07f, 0.16f, 0.07f), Color(0.95f, 0.92f, 0.8f, 1));
    Part(Primitive::Cone, body * T(0.1f, 0.66f, 0) * RZ(-20) * S(0.07f, 0.16f, 0.07f), Color(0.95f, 0.92f, 0.8f, 1));
    Part(Primitive::Cylinder, body * T(0, 0.08f, 0) * S(0.34f, 0.06f, 0.27f), Color(0.15f, 0.1f, 0.05f, 1));
  }
}

void ScenePainter::DrawMesh(std::string_view mesh, const Mat4& world, const Color& c, Pattern pattern,
                            tv::Vec4 params, Pose pose, float phase, float time) {
  tv::MeshBounds b = tv::Renderer::MeshLocalBounds(mesh);
  Vec3 size = b.size();
  for (int i = 0; i < 3; ++i)
    if (size[i] < 1e-4f) size[i] = 1;
  const Mat4 m = world * T(b.center.x, b.center.y, b.center.z) * S(size.x, size.y, size.z);
  const Color white(0.97f, 0.97f, 0.97f, 1), steel(0.78f, 0.8f, 0.85f, 1), gold(1.0f, 0.78f, 0.15f, 1);

  if (mesh == "cube") return Part(Primitive::Cube, m, c, pattern, params);
  if (mesh == "sphere") return Part(Primitive::Sphere, m, c, pattern, params);
  if (mesh == "cylinder") return Part(Primitive::Cylinder, m, c, pattern, params);
  if (mesh == "plane") return Part(Primitive::Plane, m, c, pattern, params);
  if (mesh == "quad") return Part(Primitive::Plane, m * RX(-90), c, pattern, params);
  if (mesh == "capsule") {
    Part(Primitive::Cylinder, m * S(1, 0.5f, 1), c, pattern, params);
    Part(Primitive::Sphere, m * T(0, 0.25f, 0) * S(1, 0.5f, 1), c);
    Part(Primitive::Sphere, m * T(0, -0.25f, 0) * S(1, 0.5f, 1), c);
    return;
  }
  if (mesh == "runner") return Figure(m, c, pose, phase, time, 0);
  if (mesh == "enemy") return Figure(m, c, pose, phase, time, 1);
  if (mesh == "boss") return Figure(m, c, pose, phase, time, 2);
  if (mesh == "door") {
    Part(Primitive::Cube, m * T(-0.46f, 0, 0) * S(0.08f, 1, 0.12f), white);
    Part(Primitive::Cube, m * T(0.46f, 0, 0) * S(0.08f, 1, 0.12f), white);
    Part(Primitive::Cube, m * T(0, 0.46f, 0) * S(1.0f, 0.08f, 0.12f), white);
    Color panel = c;
    panel.w = std::min(panel.w, 0.55f);
    Part(Primitive::Cube, m * T(0, -0.04f, 0) * S(0.84f, 0.92f, 0.03f), panel);
    return;
  }
  if (mesh == "saw") {
    Part(Primitive::Saw, m, steel);
    Part(Primitive::Cylinder, m * RX(90) * S(0.22f, 0.14f, 0.22f), Shade(c, 0.9f));
    return;
  }
  if (mesh == "spike") {
    Part(Primitive::Cube, m * T(0, -0.4f, 0) * S(1, 0.2f, 1), Shade(c, 0.85f));
    for (int i = -1; i <= 1; ++i)
      for (int k = -1; k <= 1; ++k)
        Part(Primitive::Cone, m * T(0.3f * float(i), -0.05f, 0.3f * float(k)) * S(0.24f, 0.7f, 0.24f), steel);
    return;
  }
  if (mesh == "hammer") {
    // Turns about its axle, which runs along x through the centre of the box; the handle reaches
    // down -y to a barrel head lying across z at the bottom of the box. Round parts are sized in
    // world units, so they stay round however the box is stretched.
    const Vec3 k(1.0f / std::max(1e-4f, glm::length(Vec3(m[0]))), 1.0f / std::max(1e-4f, glm::length(Vec3(m[1]))),
                 1.0f / std::max(1e-4f, glm::length(Vec3(m[2]))));
    const Color iron(0.28f, 0.3f, 0.36f, 1), wood(0.55f, 0.35f, 0.2f, 1);
    Part(Primitive::Cylinder, m * RZ(90) * S(0.34f * k.y, 1.0f, 0.34f * k.z), iron);  // axle
    for (float end : {-0.5f, 0.5f}) Part(Primitive::Sphere, m * T(end, 0, 0) * S(0.42f * k.x, 0.42f * k.y, 0.42f * k.z), iron);
    const float headY = -0.5f + 0.6f * k.y;  // the head is 1.2 deep along the arm
    Part(Primitive::Cylinder, m * T(0, headY * 0.5f, 0) * S(0.24f * k.x, -headY, 0.24f * k.z), wood);  // handle
    Part(Primitive::Cylinder, m * T(0, headY, 0) * RX(90) * S(1.0f, 1.0f, 1.2f * k.y), c, Pattern::Stripes);
    for (float z : {-0.42f, 0.42f})
      Part(Primitive::Cylinder, m * T(0, headY, z) * RX(90) * S(1.06f, 0.08f, 1.26f * k.y), iron);  // bands
    return;
  }
  if (mesh == "roller") {
    Part(Primitive::Cylinder, m * RZ(90) * S(0.6f, 1, 0.6f), c, Pattern::Stripes);
    for (int i = 0; i < 8; ++i)
      for (int k = -1; k <= 1; ++k)
        Part(Primitive::Cone, m * T(0.3f * float(k), 0, 0) * RX(45.0f * float(i)) * T(0, 0.36f, 0) * S(0.12f, 0.16f, 0.12f),
             steel);
    return;
  }
  if (mesh == "hole") {
    // A pit in the road, its mouth at the centre of the box (the road's top when the piece stands
    // on it): the road cannot be cut, so the pit is painted on it in layers a few centimetres
    // apart. The far inner wall catches the light as a band behind a black depth that grows
    // towards the near edge, which is what makes it read as a hole from behind the squad.
    const float up = 1.0f / std::max(1e-4f, glm::length(Vec3(m[1])));  // one world unit, in box units
    auto layer = [&](float lift, float shift, const Color& col) {
      Part(Primitive::Disc, m * T(0, lift * up, -shift) * S(1 - shift, 1, 1 - 2 * shift), col, Pattern::Unlit);
    };
    Part(Primitive::Torus, m * T(0, 0.02f * up, 0) * S(1.04f, 0.25f, 1.04f), Color(0.22f, 0.22f, 0.25f, 1));
    layer(0.025f, 0.0f, Color(0.3f, 0.26f, 0.22f, 1));  // the far wall, lit
    layer(0.035f, 0.07f, Color(0.12f, 0.1f, 0.09f, 1));
    layer(0.045f, 0.14f, Shade(c, 0.25f));  // the depth
    return;
  }
  if (mesh == "key") {
    Part(Primitive::Torus, m * T(0, 0.25f, 0) * RX(90) * S(0.5f, 1.2f, 0.5f), gold);
    Part(Primitive::Cube, m * T(0, -0.15f, 0) * S(0.1f, 0.6f, 0.1f), gold);
    Part(Primitive::Cube, m * T(0.09f, -0.38f, 0) * S(0.14f, 0.07f, 0.1f), gold);
    Part(Primitive::Cube, m * T(0.08f, -0.25f, 0) * S(0.1f, 0.06f, 0.1f), gold);
    return;
  }
  if (mesh == "coin") {
    Part(Primitive::Cylinder, m * RX(90) * S(0.95f, 0.12f, 0.95f), gold);
    Part(Primitive::Cylinder, m * RX(90) * S(0.7f, 0.14f, 0.7f), Color(1.0f, 0.88f, 0.35f, 1));
    return;
  }
  if (mesh == "fortress") {
    const Color stone = c;
    const Color roof(0.86f, 0.2f, 0.22f, 1);
    Part(Primitive::Cube, m * T(0, -0.2f, 0) * S(0.78f, 0.6f, 0.3f), stone, Pattern::Brick);
    for (int i = -3; i <= 3; ++i)
      Part(Primitive::Cube, m * T(0.11f * float(i), 0.14f, 0) * S(0.06f, 0.08f, 0.3f), stone);
    for (int side = -1; side <= 1; side += 2) {
      Part(Primitive::Cylinder, m * T(0.42f * float(side), -0.08f, 0) * S(0.22f, 0.84f, 0.22f), Shade(stone, 1.05f),
           Pattern::Brick);
      Part(Primitive::Cone, m * T(0.42f * float(side), 0.42f, 0) * S(0.3f, 0.18f, 0.3f), roof);
    }
    Part(Primitive::Cube, m * T(0, -0.35f, -0.02f) * S(0.26f, 0.3f, 0.3f), Color(0.12f, 0.08f, 0.06f, 1));
    return;
  }
  if (mesh == "cannon") {
    Part(Primitive::Cylinder, m * T(0, 0.1f, 0.05f) * RX(75) * S(0.36f, 0.9f, 0.36f), Color(0.25f, 0.25f, 0.3f, 1));
    Part(Primitive::Torus, m * T(0, 0.1f, 0.48f) * RX(75) * S(0.42f, 1.2f, 0.42f), Color(0.2f, 0.2f, 0.24f, 1));
    for (int side = -1; side <= 1; side += 2)
      Part(Primitive::Cylinder, m * T(0.3f * float(side), -0.28f, -0.1f) * RZ(90) * S(0.44f, 0.1f, 0.44f),
           Color(0.55f, 0.35f, 0.2f, 1));
    Part(Primitive::Cube, m * T(0, -0.3f, -0.1f) * S(0.5f, 0.2f, 0.6f), c);
    return;
  }
  if (mesh == "breakable" || mesh == "crate") {
    Part(Primitive::Cube, m, c);
    for (int i = -1; i <= 1; i += 2) {
      Part(Primitive::Cube, m * T(0, 0.42f * float(i), 0) * S(1.02f, 0.12f, 1.02f), Shade(c, 0.7f));
      Part(Primitive::Cube, m * T(0.42f * float(i), 0, 0) * S(0.12f, 1.02f, 1.02f), Shade(c, 0.7f));
    }
    return;
  }
  if (mesh == "gate") {
    Part(Primitive::Cube, m, c);
    for (int i = -1; i <= 1; ++i)
      Part(Primitive::Cube, m * T(0, 0.3f * float(i), -0.02f) * S(1.02f, 0.08f, 1.1f), Shade(c, 0.6f));
    return;
  }
  if (mesh == "flag") {
    Part(Primitive::Cylinder, m * T(-0.45f, 0, 0) * S(0.05f, 1, 0.05f), white);
    Part(Primitive::Sphere, m * T(-0.45f, 0.5f, 0) * S(0.08f), gold);
    for (int i = 0; i < 6; ++i) {
      float x = -0.42f + 0.15f * float(i) + 0.075f;
      float wave = 0.05f * std::sin(time * 5.0f - float(i) * 0.9f) * (float(i) + 1) / 6.0f;
      Part(Primitive::Cube, m * T(x, 0.3f, wave) * S(0.16f, 0.36f, 0.02f), c);
    }
    return;
  }
  if (mesh == "arrow") {
    Part(Primitive::Cylinder, m * RX(90) * S(0.06f, 0.8f, 0.06f), Color(0.6f, 0.42f, 0.25f, 1));
    Part(Primitive::Cone, m * T(0, 0, 0.41f) * RX(90) * S(0.14f, 0.18f, 0.14f), steel);
    Part(Primitive::Cube, m * T(0, 0, -0.38f) * S(0.2f, 0.02f, 0.14f), c);
    Part(Primitive::Cube, m * T(0, 0, -0.38f) * S(0.02f, 0.2f, 0.14f), c);
    return;
  }
  if (mesh == "rocket") {
    Part(Primitive::Cylinder, m * RX(90) * S(0.3f, 0.62f, 0.3f), white);
    Part(Primitive::Cone, m * T(0, 0, 0.4f) * RX(90) * S(0.3f, 0.2f, 0.3f), c);
    Part(Primitive::Cube, m * T(0, 0, -0.26f) * S(0.6f, 0.04f, 0.16f), c);
    Part(Primitive::Cube, m * T(0, 0, -0.26f) * S(0.04f, 0.6f, 0.16f), c);
    float flicker = 0.8f + 0.2f * std::sin(time * 40.0f + phase);
    Part(Primitive::Cone, m * T(0, 0, -0.42f) * RX(-90) * S(0.22f, 0.22f * flicker, 0.22f), Color(1, 0.6f, 0.1f, 1),
         Pattern::Unlit);
    return;
  }
  // Unknown kinds draw as a cube, as the model promises.
  Part(Primitive::Cube, m, c, pattern, params);
}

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
  light.fogFar = std::min(farClip, 170.0f);
  light.fogNear = light.fogFar * 0.45f;
  for (tv::Light* l : tv::Light::Active())
    if (l->type == tv::Light::Type::Directional) {
      light.sunDirection = -l->transform()->forward();
      break;
    }
  r3_.Begin(view, proj, eye, light);
  r3_.DrawSky();
  // The world's floor: a wide meadow below the road, following the camera and fading into the
  // horizon, so a scene made only of a road still sits in a landscape.
  if (groundHeight > -1e5f) {
    Mat4 g = T(eye.x, groundHeight, eye.z + farClip * 0.3f) * S(farClip * 2.5f, 1, farClip * 2.5f);
    r3_.Add(Primitive::Plane, g, groundColor, Pattern::Grass);
  }

  const Vec3 fwd = tv::Normalized(forward);
  for (tv::Renderer* r : tv::Renderer::Active()) {
    if (!r->visible()) continue;
    tv::Transform* tr = r->transform();
    Vec3 pos = tr->position();
    Vec3 toObj = pos - eye;
    // Skip what lies well behind the camera or past the far plane.
    float along = glm::dot(toObj, fwd);
    const std::string& mesh = r->mesh;
    bool large = mesh == "plane" || mesh == "fortress" || mesh == "cube";
    if (!large && (along < -6.0f || along > farClip)) continue;

    const tv::Material* mat = r->sharedMaterial.get();
    Color color = mat ? mat->color : Color(0.8f, 0.8f, 0.8f, 1);
    Pattern pattern = mat ? PatternForTexture(mat->mainTexture) : Pattern::Plain;
    int variant = mat ? PatternVariant(mat->mainTexture) : 0;
    tv::Vec4 params(0, 0, 0, 1);
    Mat4 world = tr->localToWorldMatrix();
    if (mat) {
      if (mat->shader == "unlit" || mat->shader == "particle") pattern = Pattern::Unlit;
      params.y = mat->mainTextureOffset.x;
      params.z = mat->mainTextureOffset.y;
      float lengthZ = glm::length(Vec3(world[2])) * tv::Renderer::MeshLocalBounds(mesh).size().z;
      params.w = mat->mainTextureScale.y * (pattern == Pattern::Road ? std::max(1.0f, lengthZ / 4.0f) : 1.0f);
      color += Color(Vec3(mat->emission), 0);
    }
    Pose pose = Pose::Stand;
    float phase = Hash01(r->serial()) * 6.2831853f;
    bool figure = mesh == "runner" || mesh == "enemy" || mesh == "boss";
    if (figure) {
      tv::Animator* an = r->GetComponent<tv::Animator>();
      if (!an) an = r->GetComponentInParent<tv::Animator>();
      if (an) {
        pose = PoseForState(an->currentState());
        float nt = an->normalizedTime();
        phase = (pose == Pose::Kick || pose == Pose::Punch) ? std::fmod(nt, 1.0f) * 6.2831853f
                                                            : phase + nt * 6.2831853f;
      } else {
        phase += time * 10.0f;
      }
      tv::MeshBounds fb = tv::Renderer::MeshLocalBounds(mesh);
      Vec3 feet = Vec3(world * tv::Vec4(fb.center.x, fb.center.y - fb.extents.y, fb.center.z, 1));
      float width = glm::length(Vec3(world[0])) * std::max(0.5f, fb.size().x);
      r3_.AddShadow(feet, width * 0.9f);
    }
    params.x = float(variant);
    DrawMesh(mesh, world, color, pattern, params, pose, phase, time);
    ++stats.renderers;
  }

  for (tv::ParticleSystem* ps : tv::ParticleSystem::Active()) {
    bool unlit = false;
    if (auto* pr = ps->particleRenderer(); pr && pr->sharedMaterial)
      unlit = pr->sharedMaterial->shader == "unlit" || pr->sharedMaterial->shader == "particle";
    for (const auto& p : ps->particles()) {
      float s = std::max(0.02f, p.size) * 0.5f;
      Mat4 m = T(p.position.x, p.position.y, p.position.z) * RY(p.age * 300.0f) * RX(p.age * 220.0f) * S(s);
      r3_.Add(Primitive::Cube, m, p.color, unlit ? Pattern::Unlit : Pattern::Plain);
      ++stats.particles;
    }
  }
  r3_.Flush();

  // Labels last, tested against the depth of the scene but not writing it.
  const Mat4 vp = r3_.viewProjection();
  tv::Quat camRot = tv::Camera::main() ? tv::Camera::main()->transform()->rotation() : tv::QuatIdentity();
  for (tv::TextLabel3D* l : tv::TextLabel3D::Active()) {
    if (l->text.empty()) continue;
    tv::Transform* tr = l->transform();
    Vec3 pos = tr->position();
    if (glm::dot(pos - eye, fwd) < 0.5f) continue;
    tv::Quat rot = l->faceCamera ? camRot : tr->rotation();
    Vec3 sc = tr->lossyScale();
    Mat4 model = T(pos.x, pos.y, pos.z) * glm::mat4_cast(rot) * S(sc.x, sc.y, sc.z);
    p2_.Begin(vp * model, true);
    const float size = l->characterSize / std::max(0.5f, p2_.font().LineHeight(1.0f));
    HAlign ha = l->alignment == tv::TextLabel3D::Alignment::Left    ? HAlign::Left
                : l->alignment == tv::TextLabel3D::Alignment::Right ? HAlign::Right
                                                                    : HAlign::Center;
    float outline = l->outline ? l->outlineWidth * l->characterSize : 0;
    p2_.Text(l->text, {0, 0}, {0, 0}, size, l->color, ha, VAlign::Middle, l->bold, outline, l->outlineColor);
    p2_.Flush();
    ++stats.labels;
  }
  return stats;
}

}  // namespace desktop
