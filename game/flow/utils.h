#pragma once
// Small display helpers shared by the screens.

#include <optional>
#include <string>

#include "platform/engine/math.h"

namespace tv {
class RawImage;
}

namespace Corvane {

class Utils {
 public:
  Utils() = delete;

  // Coin amounts for labels: up to 999 as plain digits (a minus sign kept), from 1000 the
  // thousands, a space and the last three digits ("12 345", "1 005"). Amounts of a million and more
  // keep grouping every three digits ("1 234 567") rather than showing nothing.
  static std::string FormatAmountString(int amount);
};

class VectorExtension {
 public:
  VectorExtension() = delete;
  // v with the given components replaced.
  static tv::Vec3 With(tv::Vec3 v, std::optional<float> x = {}, std::optional<float> y = {},
                       std::optional<float> z = {});
};

}  // namespace Corvane

class CanvasExtensions {
 public:
  CanvasExtensions() = delete;
  // Fits a raw image into its parent rectangle keeping the picture's aspect, leaving `margin` (a
  // fraction of the parent) free; an image turned a quarter turn fits the parent's swapped sides.
  // Without a texture the image shrinks to nothing. Returns the image's size.
  static tv::Vec2 SizeToParent(tv::RawImage* image, float margin = 0);
};

namespace Corvane {

}  // namespace Corvane
