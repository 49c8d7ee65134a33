#include "platform/desktop/ui_painter.h"

#include <cmath>
#include <set>
#include <string>

#include "platform/desktop/sprites.h"
#include "platform/engine/log.h"

namespace desktop {
namespace {

HAlign HorizontalOf(tv::Text::Anchor a) {
  int c = tv::Text::Column(a);
  return c == 0 ? HAlign::Left : c == 2 ? HAlign::Right : HAlign::Center;
}
VAlign VerticalOf(tv::Text::Anchor a) {
  int r = tv::Text::Row(a);
  return r == 0 ? VAlign::Top : r == 2 ? VAlign::Bottom : VAlign::Middle;
}

// Names not in the sprite table, said once each.
std::set<std::string>& UnknownSprites() {
  static std::set<std::string> names;
  return names;
}

}  // namespace

void PaintUI(Painter2D& p, const std::vector<tv::UIDrawItem>& items) {
  for (const tv::UIDrawItem& it : items) {
    tv::Vec2 c[4] = {it.corners[0], it.corners[1], it.corners[2], it.corners[3]};
    tv::Color color = it.color;
    if (it.pressed) {
      // Pressed feedback: shrink towards the centre and darken a touch.
      tv::Vec2 mid = (c[0] + c[2]) * 0.5f;
      for (auto& v : c) v = mid + (v - mid) * 0.94f;
      color = tv::Color(tv::Vec3(color) * 0.85f, color.w);
    }
    if (color.w <= 0.003f) continue;
    float w = glm::length(c[3] - c[0]), h = glm::length(c[1] - c[0]);
    if (w < 0.5f || h < 0.5f) continue;
    const bool axisAligned = std::abs(c[3].y - c[0].y) < 0.01f && std::abs(c[1].x - c[0].x) < 0.01f;

    switch (it.kind) {
      case tv::Graphic::Kind::Image: {
        const SpriteName* named = it.sprite.empty() ? nullptr : FindSprite(it.sprite);
        SpriteKind kind = named ? named->kind : SpriteKind::Panel;
        if (!it.sprite.empty() && !named) {
          // A fault in the game: said once, and drawn so that nobody takes it for a real picture.
          if (UnknownSprites().insert(std::string(it.sprite)).second)
            tv::Log::Error("desktop: unknown sprite \"{}\": drawn as a magenta panel", it.sprite);
          color = tv::Color(1, 0, 1, color.w);
        }
        if (named && named->grey) {
          const float l = 0.3f * color.x + 0.59f * color.y + 0.11f * color.z;
          color = tv::Color(tv::Vec3(0.35f + 0.3f * l), color.w);
        }
        Fill fill;
        if (it.imageType == tv::Image::Type::Filled) {
          fill.method = it.fillMethod == tv::Image::FillMethod::Horizontal ? 1
                        : it.fillMethod == tv::Image::FillMethod::Vertical ? 2
                                                                           : 3;
          fill.amount = it.fillAmount;
          fill.origin = it.fillOrigin;
          fill.clockwise = it.fillClockwise;
          if (fill.amount <= 0) break;
        }
        p.SetFrame(c);
        p.SetFill(fill);
        if (kind == SpriteKind::Panel && !it.sprite.empty() && axisAligned) {
          // Rounded panels and buttons: corners rounded in pixels, a soft lower edge for depth.
          // Drawn in the frame (so a fill still clips it) with radii that are round in pixels.
          float r = std::min(18.0f, std::min(w, h) * 0.25f);
          float rx = r / w, ry = r / h;
          p.Rect({rx, 0}, {1 - rx, 1}, color);
          p.Rect({0, ry}, {rx, 1 - ry}, color);
          p.Rect({1 - rx, ry}, {1, 1 - ry}, color);
          const int n = 8;
          tv::Vec2 centres[4] = {{1 - rx, 1 - ry}, {rx, 1 - ry}, {rx, ry}, {1 - rx, ry}};
          for (int q = 0; q < 4; ++q)
            for (int i = 0; i < n; ++i) {
              float a0 = (float(q) + float(i) / n) * 1.5707963f, a1 = (float(q) + float(i + 1) / n) * 1.5707963f;
              p.Triangle(centres[q], centres[q] + tv::Vec2(std::cos(a0) * rx, std::sin(a0) * ry),
                         centres[q] + tv::Vec2(std::cos(a1) * rx, std::sin(a1) * ry), color);
            }
          // A light top highlight reads as a glossy mobile button.
          p.Rect({rx, 1 - ry * 0.9f}, {1 - rx, 1 - ry * 0.45f}, tv::Color(1, 1, 1, 0.12f * color.w));
        } else if (kind == SpriteKind::Panel) {
          p.Rect({0, 0}, {1, 1}, color);
        } else {
          DrawSprite(p, kind, color, w / h);
        }
        p.ClearFill();
        p.ClearFrame();
        break;
      }
      case tv::Graphic::Kind::RawImage: {
        p.SetFrame(c);
        // A generated picture: a soft gradient card with a sheen, tinted by the colour.
        p.VerticalGradient({0, 0}, {1, 1}, tv::Color(tv::Vec3(color) * 0.55f, color.w), color);
        p.Rect({0, 0.46f}, {1, 0.54f}, tv::Color(1, 1, 1, 0.15f * color.w));
        p.ClearFrame();
        break;
      }
      case tv::Graphic::Kind::Text: {
        if (it.text.empty()) break;
        tv::Vec2 mn = it.rect.min(), mx = it.rect.max();
        // UI texts wrap at the rectangle's width, as the engine's text does; rotated texts (a
        // spinning label) draw upright in their bounding box.
        std::string_view shown = it.text;
        if (p.font().Measure(shown, it.fontSize, it.bold).x > it.rect.width + 0.5f)
          shown = p.Wrap(shown, it.fontSize, it.bold, it.rect.width);
        p.Text(shown, mn, mx, it.fontSize, color, HorizontalOf(it.alignment), VerticalOf(it.alignment), it.bold,
               it.outline ? it.outlineWidth : 0, it.outlineColor);
        break;
      }
    }
  }
}

}  // namespace desktop
