#pragma once
// Drawable UI elements. Graphics hold what to draw; the desktop front-end draws them from
// UI::CollectDrawList. Sprites and textures are names ("key", "coin", "sound_on"): the front-end
// draws each procedurally.
//
// Every graphic with raycastTarget set takes part in pointer hits: it catches a tap for the button
// at or above it, and blocks anything drawn beneath.

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/unit_value.h"

namespace tv {

class Graphic : public Component {
 public:
  enum class Kind { Image, RawImage, Text };

  Color color = Colors::White;
  bool raycastTarget = true;

  virtual Kind kind() const = 0;
  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
  // Shown at all: active, enabled, under an active root canvas.
  bool IsDrawn() const;
  // Alpha of the colour alone (fade targets).
  float alpha() const { return color.w; }
  void SetAlpha(float a) { color.w = Clamp01(a); }
};

class Image final : public Behaviour<Image, Graphic> {
 public:
  enum class Type { Simple, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // fillOrigin per method: Horizontal 0 left / 1 right; Vertical 0 bottom / 1 top;
  // Radial360 0 bottom / 1 right / 2 top / 3 left.
  enum Origin { kOriginLeft = 0, kOriginRight = 1, kOriginBottom = 0, kOriginTop = 1 };

  std::string sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  Unit01 fillAmount{1.0f};
  bool preserveAspect = false;

  Kind kind() const override { return Kind::Image; }
  bool hasSprite() const { return !sprite.empty(); }
};

class RawImage final : public Behaviour<RawImage, Graphic> {
 public:
  std::string texture;
  // Pixel size of the texture (0 × 0 when none is set); fitting code reads its aspect.
  int textureWidth = 0;
  int textureHeight = 0;
  Rect uvRect{0, 0, 1, 1};

  Kind kind() const override { return Kind::RawImage; }
  bool hasTexture() const { return !texture.empty() && textureWidth > 0 && textureHeight > 0; }
  void SetTexture(std::string name, int width, int height);
  void ClearTexture() { SetTexture({}, 0, 0); }
};

class Text final : public Behaviour<Text, Graphic> {
 public:
  enum class Anchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
  };

  std::string text;
  int fontSize = 40;  // in reference units: the canvas scale applies
  Anchor alignment = Anchor::MiddleCenter;
  bool bold = false;
  bool outline = false;
  Color outlineColor = Colors::Black;
  float outlineWidth = 2;  // in reference units

  Kind kind() const override { return Kind::Text; }
  // 0 left / 1 center / 2 right, and 0 upper / 1 middle / 2 lower.
  static int Column(Anchor a) { return int(a) % 3; }
  static int Row(Anchor a) { return int(a) / 3; }
};

}  // namespace tv
