#pragma once
// Batched 2D drawing for the UI, the overlays and the 3D labels: coloured triangles and text from
// the font atlas, in one dynamic vertex buffer flushed when the projection changes or at the end.
//
// Shapes are given either in screen pixels (no frame) or in the unit square of a frame: SetFrame
// maps (0,0)-(1,1) onto a rectangle's four corners, so a named sprite can be drawn once in unit
// coordinates and lands rotated and scaled on screen. Inside a frame, a fill (horizontal, vertical
// or radial, with origin and direction) clips what is drawn, as an image's fill amount does.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/font_atlas.h"
#include "platform/desktop/gl_api.h"
#include "platform/engine/math.h"

namespace desktop {

struct Fill {
  int method = 0;  // 0 none, 1 horizontal, 2 vertical, 3 radial 360
  float amount = 1;
  int origin = 0;
  bool clockwise = true;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

class Painter2D {
 public:
  explicit Painter2D(FontAtlas& font);
  ~Painter2D();
  Painter2D(const Painter2D&) = delete;
  Painter2D& operator=(const Painter2D&) = delete;

  // Screen drawing with the origin bottom-left, y up, in logical pixels.
  void BeginScreen(int width, int height);
  // Any projection (3D labels: view-projection times the label's model matrix).
  void Begin(const tv::Mat4& projection, bool depthTest);
  void Flush();

  // Unit-square frame: bl, tl, tr, br corners in the current space. ClearFrame returns to raw space.
  void SetFrame(const tv::Vec2 corners[4]);
  void ClearFrame();
  void SetFill(const Fill& f) { fill_ = f; }
  void ClearFill() { fill_ = Fill{}; }

  void Triangle(tv::Vec2 a, tv::Vec2 b, tv::Vec2 c, const tv::Color& color);
  void Rect(tv::Vec2 min, tv::Vec2 max, const tv::Color& color);
  void VerticalGradient(tv::Vec2 min, tv::Vec2 max, const tv::Color& bottom, const tv::Color& top);
  void RoundedRect(tv::Vec2 min, tv::Vec2 max, float radius, const tv::Color& color);
  void Circle(tv::Vec2 centre, float radius, const tv::Color& color, int segments = 40);
  // Annulus sector from angle a0 to a1 (radians, counter-clockwise from +x).
  void Ring(tv::Vec2 centre, float inner, float outer, const tv::Color& color, float a0 = 0,
            float a1 = 6.2831853f, int segments = 40);
  void Pie(tv::Vec2 centre, float radius, float a0, float a1, const tv::Color& color, int segments = 24);
  void Line(tv::Vec2 a, tv::Vec2 b, float width, const tv::Color& color);
  void ConvexPolygon(const tv::Vec2* points, int count, const tv::Color& color);

  // Text laid out in a box (lines split at '\n'), at pixel size `size`. With an outline, the text is
  // drawn first in the outline colour offset around, then on top.
  void Text(std::string_view text, tv::Vec2 boxMin, tv::Vec2 boxMax, float size, const tv::Color& color,
            HAlign h, VAlign v, bool bold = false, float outline = 0,
            const tv::Color& outlineColor = tv::Colors::Black);
  // Breaks `text` into lines no wider than maxWidth at spaces (a word longer than the width keeps
  // its own line). Existing line breaks stay. Returns a view of an internal buffer, valid until the
  // next call.
  std::string_view Wrap(std::string_view text, float size, bool bold, float maxWidth);
  // Text centred on a point.
  void TextAt(std::string_view text, tv::Vec2 centre, float size, const tv::Color& color, bool bold = false,
              float outline = 0, const tv::Color& outlineColor = tv::Colors::Black);

  FontAtlas& font() { return font_; }
  // With false, everything is drawn by the one program that draws every kind: a program costs a
  // software rasteriser a few milliseconds when first drawn, so the first picture is drawn with one
  // and the lighter ones follow.
  bool lightPrograms = true;
  size_t vertexCount() const { return vertices_.size(); }

 private:
  struct V {
    float x, y, u, v;
    float r, g, b, a;
    float lx, ly;
    float fm, fa, fo, fc;
    float mode;
  };
  void Push(tv::Vec2 p, tv::Vec2 uv, const tv::Color& c, float mode);
  void TextRun(std::string_view text, tv::Vec2 boxMin, tv::Vec2 boxMax, float size, const tv::Color& color,
               HAlign h, VAlign v, bool bold, tv::Vec2 offset);

  FontAtlas& font_;
  // The fragment shader in three kinds, each compiled when first drawn: plain colour, text (the
  // atlas's coverage), and filled images (cut by their fill) which may hold either.
  enum class Kind { Plain = 0, Text = 1, Filled = 2 };
  struct Program {
    GLuint id = 0;
    GLint uProj = -1;
  };
  static Kind KindOf(const V& v);
  Program& Use(Kind kind);
  std::array<Program, 3> programs_{};
  GLuint vao_ = 0, vbo_ = 0;
  size_t capacity_ = 0;
  std::vector<V> vertices_;
  std::vector<GlyphQuad> glyphs_;
  std::string wrapped_;
  tv::Mat4 projection_{1};
  bool depthTest_ = false;
  bool framed_ = false;
  tv::Vec2 origin_{0}, axisX_{1, 0}, axisY_{0, 1};
  Fill fill_;
};

}  // namespace desktop
