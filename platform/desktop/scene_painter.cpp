#include "platform/desktop/scene_painter.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/engine/log.h"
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

float Hash01(uint64_t v) {
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  v ^= v >> 33;
  return float(v & 0xffff) / 65535.0f;
}

}  // namespace

Pose PoseForState(std::string_view s) {
  if (Contains(s, "fall")) return Pose::FallDown;
  if (Contains(s, "fly") || Contains(s, "float")) return Pose::FloatFly;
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
    const MeshKind* kind = FindMeshKind(mesh);
    const bool large = !kind || kind->neverCulled;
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
    const bool figure = kind && kind->figure;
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
