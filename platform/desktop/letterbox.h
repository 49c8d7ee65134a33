#pragma once
// Fitting the game's logical portrait screen into whatever the window's drawable is: the largest
// centred rectangle of the logical aspect, with bars on the other axis.

#include "platform/engine/math.h"

namespace desktop {

struct Letterbox {
  int logicalWidth = 540, logicalHeight = 960;
  int drawableWidth = 540, drawableHeight = 960;
  // The viewport inside the drawable, in drawable pixels, origin bottom-left (as glViewport takes it).
  int x = 0, y = 0, width = 540, height = 960;
  float scale = 1;  // drawable pixels per logical pixel

  static Letterbox Fit(int logicalWidth, int logicalHeight, int drawableWidth, int drawableHeight);
  // A point in drawable pixels with the origin top-left (as SDL reports it, after the window-to-
  // drawable ratio) to logical screen pixels, origin bottom-left, y up. Points on the bars clamp to
  // the nearest edge of the screen, so a drag that leaves the picture keeps steering.
  tv::Vec2 ToLogical(tv::Vec2 drawableTopLeft) const;
  // Whether a drawable point (origin top-left) lies on the picture, not on a bar.
  bool Inside(tv::Vec2 drawableTopLeft) const;
};

}  // namespace desktop
