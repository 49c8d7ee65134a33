#include "platform/desktop/renderer3d.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace desktop {
namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
flat out vec4 vParams;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  // Rotation-and-scale models: dividing by the squared axis lengths gives the inverse transpose
  // without an inverse per vertex.
  vec3 s2 = vec3(dot(iM0.xyz, iM0.xyz), dot(iM1.xyz, iM1.xyz), dot(iM2.xyz, iM2.xyz));
  vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
  vUV = aUV;
  vColor = iColor;
  vParams = iParams;
  gl_Position = uViewProj * w;
}
)";

const char* kFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
flat in vec4 vParams;
uniform vec3 uEye;
uniform vec3 uSun;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uFog;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
  int code = int(vParams.x + 0.5);
  int pattern = code % 16;
  int variant = code / 16;
  vec4 base = vColor;
  vec2 uv = vec2(vUV.x, vUV.y * vParams.w) + vParams.yz;
  if (pattern == 5) {
    float a = base.a * (1.0 - smoothstep(0.35, 1.0, vUV.x));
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
  } else if (pattern == 7) {
    // Soft meadow: broad light and dark patches, no visible tiles.
    float n = sin(vWorld.x * 0.13 + sin(vWorld.z * 0.07) * 2.0) * sin(vWorld.z * 0.11 + vWorld.x * 0.03);
    base.rgb *= 0.95 + 0.07 * n;
  }
  if (pattern == 4) {
    fragColor = base;
    return;
  }
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 sun = normalize(uSun);
  float diff = max(dot(n, sun), 0.0);
  vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
  vec3 view = normalize(uEye - vWorld);
  float rim = pow(1.0 - max(dot(n, view), 0.0), 3.0);
  float spec = pow(max(dot(reflect(-sun, n), view), 0.0), 24.0);
  vec3 c = base.rgb * (ambient * 0.62 + diff * vec3(1.0, 0.96, 0.88) * 0.62) + rim * 0.18 * uSky
         + spec * 0.12;
  float d = length(vWorld - uEye);
  c = mix(c, uFog, smoothstep(uFogRange.x, uFogRange.y, d));
  fragColor = vec4(c, base.a);
}
)";

const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 0.9999, 1.0);
}
)";

const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform mat4 uInvViewProj;
out vec4 fragColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec4 near = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
  float t = clamp(dir.y * 2.2, 0.0, 1.0);
  vec3 c = mix(uHorizon, uTop, pow(t, 0.7));
  // A soft glow around the sun's side of the sky.
  c += vec3(1.0, 0.95, 0.8) * 0.12 * pow(max(dot(dir, normalize(vec3(0.35, 0.5, 0.8))), 0.0), 8.0);
  fragColor = vec4(c, 1.0);
}
)";

}  // namespace

Renderer3D::Renderer3D() {
  program_ = BuildProgram("scene", kVertex, kFragment);
  skyProgram_ = BuildProgram("sky", kSkyVertex, kSkyFragment);
  uViewProj_ = glGetUniformLocation(program_, "uViewProj");
  uEye_ = glGetUniformLocation(program_, "uEye");
  uSun_ = glGetUniformLocation(program_, "uSun");
  uSky_ = glGetUniformLocation(program_, "uSky");
  uGround_ = glGetUniformLocation(program_, "uGround");
  uFog_ = glGetUniformLocation(program_, "uFog");
  uFogRange_ = glGetUniformLocation(program_, "uFogRange");
  uSkyTop_ = glGetUniformLocation(skyProgram_, "uTop");
  uSkyHorizon_ = glGetUniformLocation(skyProgram_, "uHorizon");
  uSkyInvViewProj_ = glGetUniformLocation(skyProgram_, "uInvViewProj");
  glGenVertexArrays(1, &skyVao_);

  for (size_t i = 0; i < meshes_.size(); ++i) {
    MeshData data = BuildPrimitive(Primitive(i));
    Mesh& m = meshes_[i];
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
    glGenBuffers(1, &m.instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
    for (int a = 0; a < 6; ++a) {
      GLuint loc = GLuint(3 + a);
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)(sizeof(float) * 4 * size_t(a)));
      glVertexAttribDivisor(loc, 1);
    }
  }
  glBindVertexArray(0);
}

Renderer3D::~Renderer3D() {
  for (Mesh& m : meshes_) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    glDeleteBuffers(1, &m.instanceVbo);
    glDeleteVertexArrays(1, &m.vao);
  }
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteProgram(program_);
  glDeleteProgram(skyProgram_);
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
  instances_ = 0;
  drawCalls_ = 0;
}

void Renderer3D::Add(Primitive p, const tv::Mat4& model, const tv::Color& color, Pattern pattern,
                     tv::Vec4 params) {
  // x carries the pattern and, above it, the variant the caller put there (0..3).
  params.x = float(int(pattern)) + 16.0f * std::clamp(std::floor(params.x), 0.0f, 3.0f);
  auto& list = (color.w < 0.999f || pattern == Pattern::Shadow) ? blended_[size_t(p)] : opaque_[size_t(p)];
  list.push_back(Instance{model, color, params});
  ++instances_;
}

void Renderer3D::AddShadow(const tv::Vec3& g, float diameter, float strength) {
  tv::Mat4 m = glm::translate(tv::Mat4(1), g + tv::Vec3(0, 0.02f, 0)) *
               glm::scale(tv::Mat4(1), tv::Vec3(diameter, 1, diameter));
  Add(Primitive::Disc, m, tv::Color(0, 0, 0, strength), Pattern::Shadow);
}

void Renderer3D::DrawSky() {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glUseProgram(skyProgram_);
  glUniform3fv(uSkyTop_, 1, glm::value_ptr(tv::Vec3(light_.skyTop)));
  glUniform3fv(uSkyHorizon_, 1, glm::value_ptr(tv::Vec3(light_.skyHorizon)));
  tv::Mat4 inv = glm::inverse(viewProj_);
  glUniformMatrix4fv(uSkyInvViewProj_, 1, GL_FALSE, glm::value_ptr(inv));
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
  glDepthMask(GL_TRUE);
}

void Renderer3D::DrawBatch(Mesh& m, const std::vector<Instance>& list) {
  if (list.empty()) return;
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
  size_t bytes = list.size() * sizeof(Instance);
  if (bytes > m.capacity) {
    m.capacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.capacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), list.data());
  glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(list.size()));
  ++drawCalls_;
}

void Renderer3D::Flush() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The camera's view mirrors z, so faces wound counter-clockwise in the world are clockwise on screen.
  glFrontFace(frontFaceClockwise ? GL_CW : GL_CCW);
  glUseProgram(program_);
  glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj_));
  glUniform3fv(uEye_, 1, glm::value_ptr(eye_));
  glUniform3fv(uSun_, 1, glm::value_ptr(light_.sunDirection));
  glUniform3f(uSky_, 0.85f, 0.92f, 1.0f);
  glUniform3f(uGround_, 0.55f, 0.5f, 0.45f);
  glUniform3fv(uFog_, 1, glm::value_ptr(tv::Vec3(light_.skyHorizon)));
  glUniform2f(uFogRange_, light_.fogNear, light_.fogFar);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (size_t i = 0; i < meshes_.size(); ++i) DrawBatch(meshes_[i], opaque_[i]);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  // Shadows (discs) first so see-through objects blend over them.
  DrawBatch(meshes_[size_t(Primitive::Disc)], blended_[size_t(Primitive::Disc)]);
  for (size_t i = 0; i < meshes_.size(); ++i)
    if (Primitive(i) != Primitive::Disc) DrawBatch(meshes_[i], blended_[i]);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

}  // namespace desktop
