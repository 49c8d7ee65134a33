#include "platform/desktop/ui_painter.h"

#include <algorithm>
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

// A washed-out copy of a colour: a control that cannot be used yet.
tv::Color Greyed(const tv::Color& c) {
  const float l = 0.3f * c.x + 0.59f * c.y + 0.11f * c.z;
  return tv::Color(tv::Vec3(0.38f + 0.3f * l), c.w);
}

// The settings switches, drawn with their state as a word.
bool IsToggle(SpriteKind k) {
  return k == SpriteKind::SoundOn || k == SpriteKind::SoundOff || k == SpriteKind::VibrateOn ||
         k == SpriteKind::VibrateOff;
}

// A rounded panel in the current frame (w × h pixels), radii round in pixels. A control's face
// (`button`) stands on a darker lip and carries a light band at the top, so it reads as something
// to press; held down, it sinks onto its lip. Drawn in the frame, so a fill still clips it.
void RoundedPanel(Painter2D& p, float w, float h, const tv::Color& color, bool button, bool held) {
  // A rounded rectangle over [x0, x1] × [y0, y1] of the frame with corners of `r` pixels at most.
  auto rounded = [&](float x0, float x1, float y0, float y1, float r, const tv::Color& c) {
    r = std::min({r, (x1 - x0) * w * 0.5f, (y1 - y0) * h * 0.5f});
    const float rx = r / w, ry = r / h;
    p.Rect({x0 + rx, y0}, {x1 - rx, y1}, c);
    p.Rect({x0, y0 + ry}, {x0 + rx, y1 - ry}, c);
    p.Rect({x1 - rx, y0 + ry}, {x1, y1 - ry}, c);
    const int n = 8;
    const tv::Vec2 centres[4] = {{x1 - rx, y1 - ry}, {x0 + rx, y1 - ry}, {x0 + rx, y0 + ry}, {x1 - rx, y0 + ry}};
    for (int q = 0; q < 4; ++q)
      for (int i = 0; i < n; ++i) {
        const float a0 = (float(q) + float(i) / n) * 1.5707963f, a1 = (float(q) + float(i + 1) / n) * 1.5707963f;
        p.Triangle(centres[q], centres[q] + tv::Vec2(std::cos(a0) * rx, std::sin(a0) * ry),
                   centres[q] + tv::Vec2(std::cos(a1) * rx, std::sin(a1) * ry), c);
      }
  };
  if (!button) {
    rounded(0, 1, 0, 1, 18, color);
    return;
  }
  // The lip: a darker copy of the face below it, a few pixels deep.
  const float lip = std::min(0.08f, 4.0f / std::max(h, 1.0f));
  const float r = std::min(28.0f, 0.3f * h);
  if (!held) rounded(0, 1, 0, 1 - lip, r, tv::Color(tv::Vec3(color) * 0.62f, color.w));
  const float y0 = held ? 0 : lip, y1 = held ? 1 - lip : 1;
  rounded(0, 1, y0, y1, r, color);
  // A gloss over the upper half of the face, inset from its edges.
  const float ix = 5.0f / w, iy = 4.0f / h;
  rounded(ix, 1 - ix, y0 + (y1 - y0) * 0.52f, y1 - iy, r * 0.7f, tv::Color(1, 1, 1, 0.13f * color.w));
}

}  // namespace

void PaintUI(Painter2D& p, const std::vector<tv::UIDrawItem>& items) {
  for (const tv::UIDrawItem& it : items) {
    tv::Vec2 c[4] = {it.corners[0], it.corners[1], it.corners[2], it.corners[3]};
    tv::Color color = it.color;
    float textScale = 1;
    if (it.held) {
      // Pressed feedback: the whole control (face, label, icon) sinks towards its centre; the face
      // darkens a touch.
      constexpr float k = 0.94f;
      for (auto& v : c) v = it.heldCentre + (v - it.heldCentre) * k;
      textScale = k;
      if (it.pressed) color = tv::Color(tv::Vec3(color) * 0.85f, color.w);
    } else if (it.pressed) {
      tv::Vec2 mid = (c[0] + c[2]) * 0.5f;
      for (auto& v : c) v = mid + (v - mid) * 0.94f;
      color = tv::Color(tv::Vec3(color) * 0.85f, color.w);
    }
    if (it.disabled) color = Greyed(color);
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
          RoundedPanel(p, w, h, color, it.control && !it.disabled && !(named && named->grey), it.held);
        } else if (kind == SpriteKind::Panel) {
          p.Rect({0, 0}, {1, 1}, color);
        } else if (IsToggle(kind)) {
          // A settings switch reads as its state: the picture in the upper part, "On" or "Off"
          // under it, and the whole switch greyed while off.
          const bool on = kind == SpriteKind::SoundOn || kind == SpriteKind::VibrateOn;
          const tv::Color shown = on ? color : Greyed(color);
          constexpr float kWordShare = 0.3f;
          tv::Vec2 icon[4] = {c[0], c[1], c[2], c[3]};
          icon[0] = c[0] + (c[1] - c[0]) * kWordShare;
          icon[3] = c[3] + (c[2] - c[3]) * kWordShare;
          p.SetFrame(icon);
          DrawSprite(p, kind, shown, w / (h * (1 - kWordShare)));
          p.ClearFill();
          p.ClearFrame();
          const tv::Vec2 a = c[0], b = c[3], top = icon[0], topR = icon[3];
          tv::Vec2 mn = glm::min(glm::min(a, b), glm::min(top, topR));
          tv::Vec2 mx = glm::max(glm::max(a, b), glm::max(top, topR));
          const float size = (mx.y - mn.y) * 0.9f;
          p.Text(on ? "On" : "Off", mn, mx, size, on ? tv::Color(1, 1, 1, color.w) : Greyed(tv::Color(1, 1, 1, color.w)),
                 HAlign::Center, VAlign::Middle, true, size * 0.08f, tv::Color(0, 0, 0, 0.8f));
          break;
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
        tv::Vec2 mn = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
        tv::Vec2 mx = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
        const float size = it.fontSize * textScale;
        // UI texts wrap at the rectangle's width, as the engine's text does; rotated texts (a
        // spinning label) draw upright in their bounding box.
        std::string_view shown = it.text;
        if (p.font().Measure(shown, size, it.bold).x > mx.x - mn.x + 0.5f) shown = p.Wrap(shown, size, it.bold, mx.x - mn.x);
        // The draw item's outline colour already carries the text's alpha, and the painter applies
        // it once more: hand it over without, so a faded label keeps its outline in proportion.
        tv::Color outline = it.outlineColor;
        if (it.color.w > 0.003f) outline.w = std::min(1.0f, outline.w / it.color.w);
        if (it.disabled) outline = tv::Color(tv::Vec3(outline) * 0.5f + tv::Vec3(0.2f), outline.w);
        p.Text(shown, mn, mx, size, color, HorizontalOf(it.alignment), VerticalOf(it.alignment), it.bold,
               it.outline ? it.outlineWidth * textScale : 0, outline);
        break;
      }
    }
  }
}

}  // namespace desktop
