/*
 * Collects coloured triangles for shapes and text in one vertex list and draws them with few GL
 * calls. Begin sets the projection and depth mode, the shape methods append through Push, and
 * Flush uploads and draws what has gathered; a later Begin flushes too, but the last batch needs a
 * Flush of its own. An optional frame maps shape coordinates onto a parallelogram, and the current
 * fill travels in each vertex, so changing either needs no flush. Order in the list is order on
 * screen.
 */
#include "platform/desktop/painter2d.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace desktop {
namespace {

// The fill and mode are flat because they hold codes and settings that must reach the fragment
// shader without interpolation.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aFill;
layout(location = 5) in float aMode;
uniform mat4 uProj;
out vec2 vUV;
out vec4 vColor;
out vec2 vLocal;
flat out vec4 vFill;
flat out float vMode;
void main() {
  vUV = aUV;
  vColor = aColor;
  vLocal = aLocal;
  vFill = aFill;
  vMode = aMode;
  gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// Compiled in three kinds (see Painter2D::Kind): a software rasteriser runs both sides of every
// branch for every pixel, so the plain fills (most of the UI) must not pay for the text's texture
// look-up or the radial fill's arc tangent.
const char* kFragment = R"(
in vec2 vUV;
in vec4 vColor;
in vec2 vLocal;
flat in vec4 vFill;
flat in float vMode;
uniform sampler2D uAtlas;
out vec4 fragColor;
const float TAU = 6.28318530718;
void main() {
#if KIND == 2
  int method = int(vFill.x + 0.5);
  float amount = vFill.y;
  int origin = int(vFill.z + 0.5);
  bool clockwise = vFill.w > 0.5;
  if (method == 1) {
    float t = origin == 1 ? 1.0 - vLocal.x : vLocal.x;
    if (t > amount) discard;
  } else if (method == 2) {
    float t = origin == 1 ? 1.0 - vLocal.y : vLocal.y;
    if (t > amount) discard;
  } else if (method == 3) {
    if (amount <= 0.0) discard;
    if (amount < 1.0) {
      vec2 d = vLocal - vec2(0.5);
      float start = origin == 0 ? -0.25 * TAU : origin == 1 ? 0.0 : origin == 2 ? 0.25 * TAU : 0.5 * TAU;
      float a = atan(d.y, d.x);
      float f = clockwise ? (start - a) : (a - start);
      f = mod(f, TAU) / TAU;
      if (f > amount) discard;
    }
  }
#endif
  vec4 c = vColor;
#if KIND == 1
  c.a *= texture(uAtlas, vUV).r;
#elif KIND == 2
  if (vMode > 0.5) c.a *= texture(uAtlas, vUV).r;
#endif
  if (c.a <= 0.002) discard;
  fragColor = c;
}
)";

}  // namespace

Painter2D::Painter2D(FontAtlas& font) : font_(font) {
  font_.Upload();
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = sizeof(V);
  // Locations 0 to 5 match the layout qualifiers in kVertex. The vertex array object records these
  // bindings, so Flush only has to bind it.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(V, x));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(V, u));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(V, r));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(V, lx));
  glEnableVertexAttribArray(4);
  // These four floats arrive as aFill, in the order Push writes them: method, amount, origin,
  // clockwise.
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(V, fm));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(V, mode));
  glBindVertexArray(0);
}

Painter2D::~Painter2D() {
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  // Programs are built on first use, so a kind that was never drawn has no id.
  for (const Program& p : programs_)
    if (p.id) glDeleteProgram(p.id);
}

void Painter2D::BeginScreen(int w, int h) {
  Begin(glm::ortho(0.0f, float(w), 0.0f, float(h), -1.0f, 1.0f), false);
}

void Painter2D::Begin(const tv::Mat4& projection, bool depthTest) {
  // Vertices already gathered belong to the old projection and depth mode, so they are drawn
  // before either changes.
  Flush();
  projection_ = projection;
  depthTest_ = depthTest;
  ClearFrame();
  ClearFill();
}

void Painter2D::Flush() {
  if (vertices_.empty()) return;
  if (depthTest_) {
    glEnable(GL_DEPTH_TEST);
    // Tested against the scene but not written, so blended shapes do not hide what is drawn behind
    // them later. The mask is turned back on at the end, as it would also block depth clears.
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // A frame or projection may mirror a shape and reverse its winding, so both sides are drawn.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage adds up properly: 0.5 drawn over 0.5 leaves 0.75,
  // where the colour factors would leave 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, font_.texture());
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  size_t bytes = vertices_.size() * sizeof(V);
  // Grows to twice the need, so slowly growing batches do not reallocate each time: 10000 bytes
  // reserve 20000.
  if (bytes > capacity_) {
    capacity_ = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), vertices_.data());
  // One draw per run of triangles of one kind, in order.
  for (size_t at = 0; at < vertices_.size();) {
    // The first vertex speaks for its triangle, since the shapes push all three corners with one
    // mode and fill. A panel, two glyphs and another panel give runs of 6, 12 and 6 vertices;
    // joining the two panels would break the overlap order. Without light programs the whole list
    // is one run.
    const Kind kind = lightPrograms ? KindOf(vertices_[at]) : Kind::Filled;
    size_t end = lightPrograms ? at + 3 : vertices_.size();
    while (end < vertices_.size() && KindOf(vertices_[end]) == kind) end += 3;
    end = std::min(end, vertices_.size());
    Program& p = Use(kind);
    glUniformMatrix4fv(p.uProj, 1, GL_FALSE, glm::value_ptr(projection_));
    glDrawArrays(GL_TRIANGLES, GLint(at), GLsizei(end - at));
    at = end;
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  vertices_.clear();
}

Painter2D::Kind Painter2D::KindOf(const V& v) {
  // A fill outranks text because the filled program also reads the atlas when the mode asks for
  // it. The codes are small whole numbers stored as floats, hence the comparison with 0.5.
  if (v.fm > 0.5f) return Kind::Filled;
  return v.mode > 0.5f ? Kind::Text : Kind::Plain;
}

Painter2D::Program& Painter2D::Use(Kind kind) {
  // The filled program can stand in for the others: with method 0 it discards nothing by fill, and
  // the mode decides on the atlas.
  if (!lightPrograms) kind = Kind::Filled;
  Program& p = programs_[size_t(kind)];
  if (!p.id) {
    static constexpr const char* kNames[] = {"painter2d plain", "painter2d text", "painter2d filled"};
    // The version directive has to come first, so it is added here ahead of KIND. The number is
    // the enum's value, so Kind's order must stay plain 0, text 1, filled 2, to agree with the
    // shader's tests and the names above.
    const std::string fs = "#version 330 core\n#define KIND " + std::to_string(int(kind)) + "\n" + kFragment;
    p.id = BuildProgram(kNames[size_t(kind)], kVertex, fs.c_str());
    p.uProj = glGetUniformLocation(p.id, "uProj");
    // Setting a uniform needs the program in use. The sampler keeps unit 0 from then on, the unit
    // Flush binds the atlas to.
    glUseProgram(p.id);
    glUniform1i(glGetUniformLocation(p.id, "uAtlas"), 0);
  }
  glUseProgram(p.id);
  return p;
}

// Corner 0 is the origin, corner 3 the end of the x axis and corner 1 the end of the y axis;
// corner 2 is not read, so the shape is taken as a parallelogram. With corners 0, 1 and 3 at (100,
// 100), (100, 200) and (300, 100), the point (0.5, 0.5) lands on (200, 150).
void Painter2D::SetFrame(const tv::Vec2 c[4]) {
  framed_ = true;
  origin_ = c[0];
  axisX_ = c[3] - c[0];
  axisY_ = c[1] - c[0];
}

void Painter2D::ClearFrame() {
  framed_ = false;
  origin_ = {0, 0};
  axisX_ = {1, 0};
  axisY_ = {0, 1};
}

void Painter2D::Push(tv::Vec2 p, tv::Vec2 uv, const tv::Color& c, float mode) {
  tv::Vec2 s = framed_ ? origin_ + axisX_ * p.x + axisY_ * p.y : p;
  // Fills are cut by the position within the frame. Without a frame every vertex reports the
  // middle, so a partial fill needs SetFrame first.
  tv::Vec2 local = framed_ ? p : tv::Vec2(0.5f);
  vertices_.push_back(V{s.x, s.y, uv.x, uv.y, c.x, c.y, c.z, c.w, local.x, local.y, float(fill_.method),
                        fill_.amount, float(fill_.origin), fill_.clockwise ? 1.0f : 0.0f, mode});
}

void Painter2D::Triangle(tv::Vec2 a, tv::Vec2 b, tv::Vec2 c, const tv::Color& color) {
  Push(a, {0, 0}, color, 0);
  Push(b, {0, 0}, color, 0);
  Push(c, {0, 0}, color, 0);
}

void Painter2D::Rect(tv::Vec2 mn, tv::Vec2 mx, const tv::Color& color) {
  Triangle(mn, {mx.x, mn.y}, mx, color);
  Triangle(mn, mx, {mn.x, mx.y}, color);
}

void Painter2D::VerticalGradient(tv::Vec2 mn, tv::Vec2 mx, const tv::Color& bottom, const tv::Color& top) {
  Push(mn, {0, 0}, bottom, 0);
  Push({mx.x, mn.y}, {0, 0}, bottom, 0);
  Push(mx, {0, 0}, top, 0);
  Push(mn, {0, 0}, bottom, 0);
  Push(mx, {0, 0}, top, 0);
  Push({mn.x, mx.y}, {0, 0}, top, 0);
}

void Painter2D::RoundedRect(tv::Vec2 mn, tv::Vec2 mx, float r, const tv::Color& color) {
  // Limited to half the shorter side: a 100 x 20 box asked for radius 18 gets 10 and becomes a
  // pill.
  r = std::min({r, (mx.x - mn.x) * 0.5f, (mx.y - mn.y) * 0.5f});
  // Half a unit is below notice in pixels, but inside a frame the units are fractions of it, where
  // 0.1 is already a large corner.
  if (r <= 0.5f && !framed_) return Rect(mn, mx, color);
  // The three rectangles and four quarter circles meet without overlapping, so a translucent
  // colour is not blended twice.
  Rect({mn.x + r, mn.y}, {mx.x - r, mx.y}, color);
  Rect({mn.x, mn.y + r}, {mn.x + r, mx.y - r}, color);
  Rect({mx.x - r, mn.y + r}, {mx.x, mx.y - r}, color);
  const float q = 1.5707963f;
  Pie({mx.x - r, mx.y - r}, r, 0, q, color, 8);
  Pie({mn.x + r, mx.y - r}, r, q, 2 * q, color, 8);
  Pie({mn.x + r, mn.y + r}, r, 2 * q, 3 * q, color, 8);
  Pie({mx.x - r, mn.y + r}, r, 3 * q, 4 * q, color, 8);
}

void Painter2D::Pie(tv::Vec2 c, float radius, float a0, float a1, const tv::Color& color, int segments) {
  segments = std::max(1, segments);
  for (int i = 0; i < segments; ++i) {
    // Each angle is computed from the index rather than summed, so no error builds up and
    // neighbouring segments share their edge.
    float t0 = a0 + (a1 - a0) * float(i) / float(segments);
    float t1 = a0 + (a1 - a0) * float(i + 1) / float(segments);
    Triangle(c, c + radius * tv::Vec2(std::cos(t0), std::sin(t0)), c + radius * tv::Vec2(std::cos(t1), std::sin(t1)),
             color);
  }
}

void Painter2D::Circle(tv::Vec2 c, float radius, const tv::Color& color, int segments) {
  Pie(c, radius, 0, 6.2831853f, color, segments);
}

void Painter2D::Ring(tv::Vec2 c, float inner, float outer, const tv::Color& color, float a0, float a1,
                     int segments) {
  segments = std::max(1, segments);
  for (int i = 0; i < segments; ++i) {
    float t0 = a0 + (a1 - a0) * float(i) / float(segments);
    float t1 = a0 + (a1 - a0) * float(i + 1) / float(segments);
    tv::Vec2 d0(std::cos(t0), std::sin(t0)), d1(std::cos(t1), std::sin(t1));
    // Each step is a four-cornered piece of the band, split into two triangles, which leaves the
    // hole untouched.
    Triangle(c + d0 * inner, c + d0 * outer, c + d1 * outer, color);
    Triangle(c + d0 * inner, c + d1 * outer, c + d1 * inner, color);
  }
}

void Painter2D::Line(tv::Vec2 a, tv::Vec2 b, float width, const tv::Color& color) {
  tv::Vec2 d = b - a;
  float len = glm::length(d);
  // A line with no length has no direction, and the division below would be by zero.
  if (len < 1e-5f) return;
  // The normal is half the width long: from (0, 0) to (10, 0) with width 2 it is (0, 1), so the
  // line spans y from -1 to 1.
  tv::Vec2 n = tv::Vec2(-d.y, d.x) / len * (width * 0.5f);
  Triangle(a - n, b - n, b + n, color);
  Triangle(a - n, b + n, a + n, color);
}

void Painter2D::ConvexPolygon(const tv::Vec2* p, int count, const tv::Color& color) {
  // A fan from the first point, right only for convex outlines: five points give three triangles,
  // fewer than three give none.
  for (int i = 1; i + 1 < count; ++i) Triangle(p[0], p[i], p[i + 1], color);
}

void Painter2D::TextRun(std::string_view text, tv::Vec2 mn, tv::Vec2 mx, float size, const tv::Color& color,
                        HAlign h, VAlign v, bool bold, tv::Vec2 offset) {
  const float lineH = font_.LineHeight(size);
  int lines = 1;
  for (char ch : text) lines += ch == '\n';
  const float blockH = lineH * float(lines);
  // The upper edge of the whole block, with y growing upwards. Two lines of 20 in a box from 0 to
  // 100 start at 70 when centred and at 40 when aligned to the bottom.
  float top;
  switch (v) {
    case VAlign::Top: top = mx.y; break;
    case VAlign::Bottom: top = mn.y + blockH; break;
    default: top = (mn.y + mx.y) * 0.5f + blockH * 0.5f; break;
  }
  size_t start = 0;
  int index = 0;
  // The equality lets text ending in a newline keep its empty last line, matching the count above.
  // After the last line, start is one past the size and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    glyphs_.clear();
    float width = font_.LayoutLine(line, size, bold, glyphs_);
    // The width returned by LayoutLine places each line separately: 80 wide in a box from 100 to
    // 300 starts at 160 when centred.
    float x = h == HAlign::Left ? mn.x : h == HAlign::Right ? mx.x - width : (mn.x + mx.x - width) * 0.5f;
    // The ascent-descent band of each line sits centred in its line height.
    float baseline = top - lineH * float(index) - (lineH + size * (2 * font_.ascent() - 1.0f)) * 0.5f;
    tv::Vec2 o(x + offset.x, baseline + offset.y);
    for (const GlyphQuad& g : glyphs_) {
      tv::Vec2 a = o + g.p0, b = o + g.p1;
      // Mode 1 makes the shader multiply the alpha by the atlas value at these coordinates.
      Push(a, g.uv0, color, 1);
      Push({b.x, a.y}, {g.uv1.x, g.uv0.y}, color, 1);
      Push(b, g.uv1, color, 1);
      Push(a, g.uv0, color, 1);
      Push(b, g.uv1, color, 1);
      Push({a.x, b.y}, {g.uv0.x, g.uv1.y}, color, 1);
    }
    start = end + 1;
    ++index;
  }
}

void Painter2D::Text(std::string_view text, tv::Vec2 mn, tv::Vec2 mx, float size, const tv::Color& color, HAlign h,
                     VAlign v, bool bold, float outline, const tv::Color& outlineColor) {
  if (text.empty() || size <= 0.5f) return;
  if (outline > 0.05f) {
    tv::Color oc = outlineColor;
    // The outline fades along with its text: alpha 0.8 under text at 0.5 becomes 0.4.
    oc.w *= color.w;
    // Eight copies, shifted by the outline width at 45-degree steps, go in first so that the text
    // itself covers their middle. Outlined text therefore costs nine times the glyphs.
    for (int k = 0; k < 8; ++k) {
      float a = float(k) * 0.7853982f;
      TextRun(text, mn, mx, size, oc, h, v, bold, outline * tv::Vec2(std::cos(a), std::sin(a)));
    }
  }
  TextRun(text, mn, mx, size, color, h, v, bold, {0, 0});
}

// The result points into wrapped_ and holds only until the next Wrap, so copy it to keep it
// longer.
std::string_view Painter2D::Wrap(std::string_view text, float size, bool bold, float maxWidth) {
  font_.Wrap(text, size, bold, maxWidth, wrapped_);
  return wrapped_;
}

void Painter2D::TextAt(std::string_view text, tv::Vec2 c, float size, const tv::Color& color, bool bold,
                       float outline, const tv::Color& outlineColor) {
  // A box of no size, centred both ways, puts the middle of the text on the point.
  Text(text, c, c, size, color, HAlign::Center, VAlign::Middle, bold, outline, outlineColor);
}

}  // namespace desktop
