#include "platform/desktop/renderer3d.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <string>
#include <string_view>

namespace desktop {
namespace {

constexpr int kInstanceAttributes = int(sizeof(Instance) / sizeof(tv::Vec4));  // from location 3 on
static_assert(sizeof(Instance) == sizeof(tv::Vec4) * 10, "an instance is ten vec4 attributes");

// The scene's shaders are compiled per pattern, and once more per pattern for the figure and for
// faceted meshes (SceneProgram): a software rasteriser runs both sides of every branch for every
// pixel and vertex, so a pixel of road must not pay for the bricks' and the cracks' arithmetic,
// nor a vertex of the ground for the figure's joints. A faceted mesh (the cube, the plane: one
// normal on all three corners of every triangle) has its face's light from the sun and the sky
// worked out once at its corners and handed on unchanged (flat), so the many pixels of the ground
// and the road pay only for what changes across a face: the view's rim, highlight and fog. The
// sources start after the #version line, where the program's FIGURE, FACETED and PATTERN are
// defined.
const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
layout(location = 9) in vec4 iLegs;
layout(location = 10) in vec4 iArms;
layout(location = 11) in vec4 iBody;
layout(location = 12) in vec4 iTurn;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
flat out vec4 vColor;  // one colour on all three corners of every triangle
flat out vec4 vParams;
#if FACETED
uniform vec3 uSun;
uniform vec3 uSky;
uniform vec3 uGround;
flat out vec3 vFaceNormal;  // unit length
flat out vec3 vFaceLight;   // the ambient and the sun's light on the face
flat out vec3 vFaceMirror;  // the sun's direction mirrored in the face
#endif
// Turns by a (cosine, sine) pair.
mat3 RotX(vec2 cs) { return mat3(1.0, 0.0, 0.0, 0.0, cs.x, cs.y, 0.0, -cs.y, cs.x); }
mat3 RotY(vec2 cs) { return mat3(cs.x, 0.0, -cs.y, 0.0, 1.0, 0.0, cs.y, 0.0, cs.x); }
mat3 RotZ(vec2 cs) { return mat3(cs.x, cs.y, 0.0, -cs.y, cs.x, 0.0, 0.0, 0.0, 1.0); }
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec3 pos = aPos, nrm = aNormal;
  vec4 color = iColor;
#if FIGURE
    // The figure's parts turn about their joints: legs at the hips, the upper body at the waist,
    // arms at the shoulders (which ride on the upper body).
    int part = int(aUV.x + 0.5);
    vec3 hip = vec3(0.0, HIP_Y + iBody.x, 0.0);
    mat3 upper = RotX(iBody.yz) * RotY(vec2(iBody.w, iTurn.x));
    if (part >= 2 && part <= 3) {
      float side = part == 2 ? -1.0 : 1.0;
      vec3 pivot = vec3(side * HIP_X, HIP_Y, 0.0);
      mat3 r = RotX(part == 2 ? iLegs.xy : iLegs.zw);
      pos = pivot + vec3(0.0, iBody.x, 0.0) + r * (aPos - pivot);
      nrm = r * aNormal;
      color.rgb *= 0.72;
    } else if (part >= 4) {
      float side = part == 4 ? -1.0 : 1.0;
      vec3 pivot = vec3(side * SHOULDER_X, SHOULDER_Y, 0.0);
      mat3 r = upper * RotZ(vec2(iTurn.y, iTurn.z * side)) * RotX(part == 4 ? iArms.xy : iArms.zw);
      pos = hip + upper * (pivot - vec3(0.0, HIP_Y, 0.0)) + r * (aPos - pivot);
      nrm = r * aNormal;
    } else {
      pos = hip + upper * (aPos - vec3(0.0, HIP_Y, 0.0));
      nrm = upper * aNormal;
    }
#endif
  vec4 w = m * vec4(pos, 1.0);
  vWorld = w.xyz;
  // Rotation-and-scale models: dividing by the squared axis lengths gives the inverse transpose
  // without an inverse per vertex.
  vec3 s2 = vec3(dot(iM0.xyz, iM0.xyz), dot(iM1.xyz, iM1.xyz), dot(iM2.xyz, iM2.xyz));
  vNormal = mat3(m) * (nrm / max(s2, vec3(1e-8)));
#if FACETED
  vec3 n = normalize(vNormal);
  vFaceNormal = n;
  vFaceLight = LIGHT(n);
  vFaceMirror = reflect(-uSun, n);
#endif
  vUV = aUV;
  vColor = color;
  vParams = iParams;
  gl_Position = uViewProj * w;
}
)";

const char* kFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
flat in vec4 vColor;
flat in vec4 vParams;
#if FACETED
flat in vec3 vFaceNormal;
flat in vec3 vFaceLight;
flat in vec3 vFaceMirror;
#endif
uniform vec3 uEye;
uniform vec3 uSun;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uFog;
uniform vec2 uFogRange;
out vec4 fragColor;
// sin(x) to within 0.0011: a parabola over each half turn, bent once more towards the sine. A few
// multiplications where a software rasteriser's sin() takes dozens, for every pixel of the ground.
float Wave(float x) {
  float t = fract(x * 0.15915494 + 0.5) - 0.5;  // the turn's share, -0.5..0.5 (sin(x) = sin(2 pi t))
  float y = 8.0 * t - 16.0 * t * abs(t);
  return y + 0.225 * (y * abs(y) - y);
}
void main() {
  int code = int(vParams.x + 0.5);
  const int pattern = PATTERN;
  int variant = code / 16;
  vec4 base = vColor;
  vec2 uv = vec2(vUV.x, vUV.y * vParams.w) + vParams.yz;
  if (pattern == 5) {
    float a = base.a * (1.0 - smoothstep(0.35, 1.0, length(vUV)));
    fragColor = vec4(0.05, 0.08, 0.2, a);
    return;
  }
  if (pattern == 1) {
    float edge = step(vUV.x, 0.035) + step(0.965, vUV.x);
    // Thin soft seams between the slabs and no shade change from slab to slab: bands of light and
    // dark across the road read as stripes at a distance.
    float seam = 1.0 - smoothstep(0.0, 0.02, abs(fract(uv.y) - 0.5) - 0.485);
    float dash = step(abs(vUV.x - 0.5), 0.012) * step(0.5, fract(uv.y * 0.5));
    vec3 c = base.rgb;
    c = mix(c, c * 0.9, seam * 0.35);
    c = mix(c, vec3(1.0), clamp(edge + dash * 0.8, 0.0, 1.0));
    base.rgb = c;
  } else if (pattern == 2) {
    vec2 g = floor(uv * vec2(10.0, 2.0 + float(variant)));
    base.rgb = mod(g.x + g.y, 2.0) < 1.0 ? vec3(0.97) : vec3(0.08);
  } else if (pattern == 3) {
    float s = step(0.5, fract((uv.x + uv.y) * (3.0 + float(variant))));
    vec3 other = variant == 1 ? vec3(0.97) : variant == 2 ? base.rgb * 0.55 : variant == 3 ? vec3(1.0, 0.8, 0.1) : vec3(0.1);
    base.rgb = mix(base.rgb, other, s);
  } else if (pattern == 6) {
    vec2 b = vec2(vWorld.x + vWorld.z, vWorld.y) * vec2(1.0, 2.0);
    b.x += step(1.0, mod(floor(b.y), 2.0)) * 0.5;
    vec2 f = fract(b);
    float mortar = step(f.x, 0.05) + step(f.y, 0.08);
    base.rgb = mix(base.rgb, base.rgb * 0.7, clamp(mortar, 0.0, 1.0));
  } else if (pattern == 8) {
    vec3 p = vWorld * 1.7;
    float c1 = abs(sin(p.x * 2.1 + sin(p.y * 3.7) * 1.3 + p.z * 1.1));
    float c2 = abs(sin(p.y * 2.7 - sin(p.x * 2.9 + p.z) * 1.1 + p.z * 0.7));
    float crack = 1.0 - smoothstep(0.0, 0.12, min(c1, c2));
    base.rgb = mix(base.rgb * 0.7, vec3(0.04, 0.03, 0.03), crack);
  } else if (pattern == 7) {
    // Soft meadow: broad light and dark patches, no visible tiles.
    float n = Wave(vWorld.x * 0.13 + Wave(vWorld.z * 0.07) * 2.0) * Wave(vWorld.z * 0.11 + vWorld.x * 0.03);
    base.rgb *= 0.95 + 0.07 * n;
  }
  if (pattern == 4) {
    fragColor = base;
    return;
  }
  // Every pixel of the window goes through here on a software rasteriser, so the powers are
  // multiplications and the sun comes normalised.
#if FACETED
  // Drawn with back faces culled: every pixel is on the front of its face.
  vec3 n = vFaceNormal, light = vFaceLight, mirror = vFaceMirror;
#else
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 light = LIGHT(n), mirror = reflect(-uSun, n);
#endif
  vec3 toEye = uEye - vWorld;
  float d = length(toEye);
  vec3 view = toEye / max(d, 1e-4);
  float r1 = 1.0 - max(dot(n, view), 0.0);
  float rim = r1 * r1 * r1;
  float s1 = max(dot(mirror, view), 0.0);
  float s2 = s1 * s1, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8;
  float spec = s16 * s8;
  vec3 c = base.rgb * light + rim * 0.18 * uSky + spec * 0.12;
  c = mix(c, uFog, smoothstep(uFogRange.x, uFogRange.y, d));
  fragColor = vec4(c, base.a);
}
)";

const char* kSkyVertex = R"(#version 330 core
uniform mat4 uInvViewProj;
uniform float uBottom;  // the lowest row of the screen (NDC) where sky can show
out vec4 vFar;
out vec4 vNear;
void main() {
  // One triangle over the screen from uBottom up.
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 2.0 - uBottom : uBottom);
  // The view ray's ends are linear across the screen; only the divide is left to each pixel.
  vFar = uInvViewProj * vec4(p, 1.0, 1.0);
  vNear = uInvViewProj * vec4(p, -1.0, 1.0);
  gl_Position = vec4(p, 0.9999, 1.0);
}
)";

const char* kSkyFragment = R"(#version 330 core
in vec4 vFar;
in vec4 vNear;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
  vec3 dir = normalize(vFar.xyz / vFar.w - vNear.xyz / vNear.w);
  float t = clamp(dir.y * 2.2, 0.0, 1.0);
  vec3 c = mix(uHorizon, uTop, pow(t, 0.7));
  // A soft glow around the sun's side of the sky.
  float g = max(dot(dir, vec3(0.3544, 0.5063, 0.7881)), 0.0);
  g *= g;
  g *= g;
  c += vec3(1.0, 0.95, 0.8) * 0.12 * g * g;
  fragColor = vec4(c, 1.0);
}
)";

// The light of the sun and the sky's and ground's ambient on a unit normal n, in both stages.
const char* kLight =
    "#define LIGHT(n) (mix(uGround, uSky, (n).y * 0.5 + 0.5) * 0.62 + "
    "max(dot((n), uSun), 0.0) * vec3(1.0, 0.96, 0.88) * 0.62)\n";

// The vertex shader with the figure's joints written in from the mesh's own constants.
std::string VertexShader(bool figure, bool faceted) {
  std::string src = std::string("#version 330 core\n#define FIGURE ") + (figure ? "1" : "0") +
                    "\n#define FACETED " + (faceted ? "1" : "0") + "\n" + kLight + kVertex;
  auto define = [&](const char* name, float v) {
    std::string value = std::to_string(v);
    for (size_t at = src.find(name); at != std::string::npos; at = src.find(name, at + value.size()))
      src.replace(at, std::string_view(name).size(), value);
  };
  define("HIP_Y", FigureRig::kHipY);
  define("HIP_X", FigureRig::kHipX);
  define("SHOULDER_X", FigureRig::kShoulderX);
  define("SHOULDER_Y", FigureRig::kShoulderY);
  return src;
}

constexpr Primitive kOpaqueOrder[] = {Primitive::Figure, Primitive::Ball,  Primitive::Limb,     Primitive::Saw,
                                     Primitive::Torus,  Primitive::Sphere, Primitive::Cylinder, Primitive::Cone,
                                     Primitive::Cube,   Primitive::Disc,  Primitive::Blob,     Primitive::Plane};
static_assert(std::size(kOpaqueOrder) == size_t(Primitive::Count), "every primitive has its place in the order");

// Where the sky can show on screen: a little below the horizon when the view is level (the ground
// covers everything under it, out to past the far plane), the whole screen otherwise. Even pixels
// that the depth test rejects cost a software rasteriser time, so the sky is not drawn over them.
float SkyBottom(const tv::Mat4& viewProj, const tv::Mat4& inv) {
  const tv::Vec4 nearC = inv * tv::Vec4(0, 0, -1, 1), farC = inv * tv::Vec4(0, 0, 1, 1);
  const tv::Vec3 eye = tv::Vec3(nearC) / nearC.w, dir = tv::Vec3(farC) / farC.w - eye;
  tv::Vec3 flat(dir.x, 0, dir.z);
  if (glm::length(flat) < 1e-3f * glm::length(dir)) return -1;
  flat = glm::normalize(flat);
  const tv::Vec3 side(-flat.z, 0, flat.x);
  float y[2];
  for (int i = 0; i < 2; ++i) {
    const tv::Vec4 c = viewProj * tv::Vec4(eye + flat * 1e4f + side * (i ? 1e3f : -1e3f), 1);
    if (c.w <= 0) return -1;
    y[i] = c.y / c.w;
  }
  if (std::abs(y[0] - y[1]) > 0.01f) return -1;  // a rolled view: the horizon is not level
  return std::clamp(std::min(y[0], y[1]) - 0.15f, -1.0f, 1.0f);
}

}  // namespace

Renderer3D::Renderer3D() {
  glGenVertexArrays(1, &skyVao_);

  for (size_t i = 0; i < meshes_.size(); ++i) MakeMesh(meshes_[i], BuildPrimitive(Primitive(i)));
  MakeMesh(smallFigure_, BuildSmallFigure());
  glBindVertexArray(0);
}

void Renderer3D::MakeMesh(Mesh& m, const MeshData& data) {
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(Vertex)), data.vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, position));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, normal));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
  glGenBuffers(1, &m.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  m.indexCount = GLsizei(data.indices.size());
  m.faceted = IsFaceted(data);
  glGenBuffers(1, &m.instanceVbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
  for (int a = 0; a < kInstanceAttributes; ++a) {
    GLuint loc = GLuint(3 + a);
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)(sizeof(float) * 4 * size_t(a)));
    glVertexAttribDivisor(loc, 1);
  }
}

Renderer3D::~Renderer3D() {
  for (Mesh* m : AllMeshes()) {
    glDeleteBuffers(1, &m->vbo);
    glDeleteBuffers(1, &m->ibo);
    glDeleteBuffers(1, &m->instanceVbo);
    glDeleteVertexArrays(1, &m->vao);
  }
  glDeleteVertexArrays(1, &skyVao_);
  for (const SceneProgram& p : programs_)
    if (p.id) glDeleteProgram(p.id);
  if (skyProgram_) glDeleteProgram(skyProgram_);
}

void Renderer3D::Begin(const tv::Mat4& view, const tv::Mat4& projection, const tv::Vec3& eye,
                       const SceneLighting& lighting) {
  view_ = view;
  proj_ = projection;
  viewProj_ = projection * view;
  eye_ = eye;
  light_ = lighting;
  for (auto& l : opaque_) l.clear();
  for (auto& l : blended_) l.clear();
  smallFigures_.clear();
  instances_ = 0;
  drawCalls_ = 0;
  trianglesHeld_ = 0;
  ++frame_;
}

Renderer3D::SceneProgram& Renderer3D::UseScene(Shading shading, int pattern) {
  if (pattern < 0 || pattern >= kPatterns) pattern = 0;  // what the shader draws for a code it does not know
  SceneProgram& p = programs_[size_t(shading) * kPatterns + size_t(pattern)];
  if (!p.id) {
    static const char* kNames[] = {"scene", "figure", "faceted"};
    const bool faceted = shading == Shading::Faceted;
    const std::string name = std::string(kNames[int(shading)]) + " pattern " + std::to_string(pattern);
    const std::string fs = "#version 330 core\n#define PATTERN " + std::to_string(pattern) + "\n#define FACETED " +
                           (faceted ? "1" : "0") + "\n" + kLight + kFragment;
    p.id = BuildProgram(name.c_str(), VertexShader(shading == Shading::Figure, faceted).c_str(), fs.c_str());
    p.uViewProj = glGetUniformLocation(p.id, "uViewProj");
    p.uEye = glGetUniformLocation(p.id, "uEye");
    p.uSun = glGetUniformLocation(p.id, "uSun");
    p.uSky = glGetUniformLocation(p.id, "uSky");
    p.uGround = glGetUniformLocation(p.id, "uGround");
    p.uFog = glGetUniformLocation(p.id, "uFog");
    p.uFogRange = glGetUniformLocation(p.id, "uFogRange");
  }
  glUseProgram(p.id);
  if (p.frame != frame_) {
    // This frame's camera and light, once per program.
    p.frame = frame_;
    glUniformMatrix4fv(p.uViewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
    glUniform3fv(p.uEye, 1, glm::value_ptr(eye_));
    glUniform3fv(p.uSun, 1, glm::value_ptr(tv::Normalized(light_.sunDirection)));
    glUniform3f(p.uSky, 0.85f, 0.92f, 1.0f);
    glUniform3f(p.uGround, 0.55f, 0.5f, 0.45f);
    glUniform3fv(p.uFog, 1, glm::value_ptr(tv::Vec3(light_.skyHorizon)));
    glUniform2f(p.uFogRange, light_.fogNear, light_.fogFar);
  }
  return p;
}

void Renderer3D::Add(Primitive p, const tv::Mat4& model, const tv::Color& color, Pattern pattern,
                     tv::Vec4 params) {
  // x carries the pattern and, above it, the variant the caller put there (0..3).
  params.x = float(int(pattern)) + 16.0f * std::clamp(std::floor(params.x), 0.0f, 3.0f);
  auto& list = (color.w < 0.999f || pattern == Pattern::Shadow) ? blended_[size_t(p)] : opaque_[size_t(p)];
  list.push_back(Instance{model, color, params});
  ++instances_;
}

void Renderer3D::AddFigure(const tv::Mat4& model, const tv::Color& color, const FigurePose& p) {
  auto& list = color.w < 0.999f ? blended_[size_t(Primitive::Figure)] : opaque_[size_t(Primitive::Figure)];
  auto cs = [](float degrees) {
    const float a = glm::radians(degrees);
    return tv::Vec2(std::cos(a), std::sin(a));
  };
  const tv::Vec2 ll = cs(p.leftLeg), rl = cs(p.rightLeg), la = cs(p.leftArm), ra = cs(p.rightArm);
  const tv::Vec2 lean = cs(p.lean), twist = cs(p.twist), spread = cs(p.armSpread);
  list.push_back(Instance{model, color, tv::Vec4(0, 0, 0, 1), tv::Vec4(ll, rl), tv::Vec4(la, ra),
                          tv::Vec4(p.bob, lean, twist.x), tv::Vec4(twist.y, spread, 0)});
  ++instances_;
}

void Renderer3D::AddShadow(const tv::Vec3& g, float diameter, float strength) {
  tv::Mat4 m = glm::translate(tv::Mat4(1), g + tv::Vec3(0, 0.02f, 0)) *
               glm::scale(tv::Mat4(1), tv::Vec3(diameter, 1, diameter));
  Add(Primitive::Blob, m, tv::Color(0, 0, 0, strength), Pattern::Shadow);
}

void Renderer3D::DrawSky() { skyPending_ = true; }

void Renderer3D::FlushSky() {
  if (!skyPending_) return;
  skyPending_ = false;
  // Drawn after the opaque geometry, at the far plane: only the pixels nothing covers are shaded.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  if (!skyProgram_) {
    skyProgram_ = BuildProgram("sky", kSkyVertex, kSkyFragment);
    uSkyTop_ = glGetUniformLocation(skyProgram_, "uTop");
    uSkyHorizon_ = glGetUniformLocation(skyProgram_, "uHorizon");
    uSkyInvViewProj_ = glGetUniformLocation(skyProgram_, "uInvViewProj");
    uSkyBottom_ = glGetUniformLocation(skyProgram_, "uBottom");
  }
  glUseProgram(skyProgram_);
  glUniform3fv(uSkyTop_, 1, glm::value_ptr(tv::Vec3(light_.skyTop)));
  glUniform3fv(uSkyHorizon_, 1, glm::value_ptr(tv::Vec3(light_.skyHorizon)));
  tv::Mat4 inv = glm::inverse(viewProj_);
  glUniformMatrix4fv(uSkyInvViewProj_, 1, GL_FALSE, glm::value_ptr(inv));
  glUniform1f(uSkyBottom_, SkyBottom(viewProj_, inv));
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
}

namespace {

// Points the instance attributes (locations 3..12) at the instances from `first` on.
void PointInstances(size_t first) {
  const size_t base = first * sizeof(Instance);
  for (int a = 0; a < kInstanceAttributes; ++a)
    glVertexAttribPointer(GLuint(3 + a), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          (void*)(base + sizeof(float) * 4 * size_t(a)));
}

}  // namespace

void Renderer3D::DrawBatch(Mesh& m, const std::vector<Instance>& list, bool culled) {
  if (list.empty()) return;
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
  size_t bytes = list.size() * sizeof(Instance);
  if (bytes > m.capacity) {
    m.capacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.capacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), list.data());
  const bool figure = &m == &meshes_[size_t(Primitive::Figure)] || &m == &smallFigure_;
  // The faceted programs light only the front of a face.
  const Shading shading = figure ? Shading::Figure : m.faceted && culled && facetedLight ? Shading::Faceted : Shading::Smooth;
  const size_t perInstance = size_t(std::max(1, m.indexCount / 3));
  auto patternOf = [](const Instance& i) { return int(i.params.x + 0.5f) % 16; };
  size_t pointed = 0;  // where the instance attributes point
  auto draw = [&](size_t first, size_t n) {
    if (first != pointed) PointInstances(pointed = first);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(n));
    ++drawCalls_;
    trianglesHeld_ += n * perInstance;
  };
  // One draw per run of instances of one pattern, in order; with a hand-over budget, in pieces.
  for (size_t at = 0; at < list.size();) {
    const int pattern = patternOf(list[at]);
    size_t end = at + 1;
    while (end < list.size() && patternOf(list[end]) == pattern) ++end;
    UseScene(shading, pattern);
    if (handOverTriangles <= 0 || (end - at) * perInstance + trianglesHeld_ <= size_t(handOverTriangles)) {
      draw(at, end - at);
    } else {
      for (size_t piece = at; piece < end;) {
        const size_t room = size_t(handOverTriangles) > trianglesHeld_ ? size_t(handOverTriangles) - trianglesHeld_ : 0;
        const size_t n = std::min(end - piece, std::max<size_t>(1, room / perInstance));
        draw(piece, n);
        piece += n;
        if (trianglesHeld_ >= size_t(handOverTriangles)) {
          glFlush();
          trianglesHeld_ = 0;
        }
      }
    }
    at = end;
  }
  if (pointed != 0) PointInstances(0);
}

void Renderer3D::SortNearestFirst(std::vector<Instance>& list) {
  // A crowd hides most of itself: drawn nearest first, the depth test turns away the hidden parts
  // of the figures behind before they are shaded.
  if (list.size() < 2) return;
  sortKeys_.clear();
  for (size_t i = 0; i < list.size(); ++i) {
    const tv::Vec3 d = tv::Vec3(list[i].model[3]) - eye_;
    sortKeys_.push_back({glm::dot(d, d), uint32_t(i)});
  }
  std::sort(sortKeys_.begin(), sortKeys_.end(),
            [](const auto& a, const auto& b) { return a.first < b.first || (a.first == b.first && a.second < b.second); });
  sorted_.clear();
  for (const auto& k : sortKeys_) sorted_.push_back(list[k.second]);
  list.swap(sorted_);
}

void Renderer3D::SplitSmallFigures() {
  auto& figures = opaque_[size_t(Primitive::Figure)];
  if (smallFigureShare <= 0 || figures.size() < size_t(std::max(0, smallFigureCrowd))) return;
  auto near = std::partition(figures.begin(), figures.end(), [&](const Instance& i) {
    // The figure's height (about one unit of its mesh) as a share of the screen's height.
    const float w = (viewProj_ * i.model[3]).w;
    return w <= 1e-3f || glm::length(tv::Vec3(i.model[1])) * proj_[1][1] / w * 0.5f >= smallFigureShare;
  });
  smallFigures_.assign(near, figures.end());
  figures.erase(near, figures.end());
}

void Renderer3D::Flush() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The camera's view mirrors z, so faces wound counter-clockwise in the world are clockwise on screen.
  glFrontFace(frontFaceClockwise ? GL_CW : GL_CCW);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  // Nearest kinds first (the crowd, the pieces), the road and the ground last, so the depth test
  // skips shading the ground and road that the crowd hides.
  SplitSmallFigures();
  SortNearestFirst(opaque_[size_t(Primitive::Figure)]);
  SortNearestFirst(smallFigures_);
  for (Primitive p : kOpaqueOrder) {
    DrawBatch(meshes_[size_t(p)], opaque_[size_t(p)], true);
    if (p == Primitive::Figure) DrawBatch(smallFigure_, smallFigures_, true);
  }
  FlushSky();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  // Shadows (blobs) and painted discs first so see-through objects blend over them.
  DrawBatch(meshes_[size_t(Primitive::Blob)], blended_[size_t(Primitive::Blob)]);
  DrawBatch(meshes_[size_t(Primitive::Disc)], blended_[size_t(Primitive::Disc)]);
  for (size_t i = 0; i < meshes_.size(); ++i)
    if (Primitive(i) != Primitive::Disc && Primitive(i) != Primitive::Blob) DrawBatch(meshes_[i], blended_[i]);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

}  // namespace desktop
