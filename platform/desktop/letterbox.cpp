/*
 * Fit centres the scaled logical screen in the drawable; ToLogical and Inside use that placement
 * for pointer positions, converting the bottom-based y into a distance from the top.
 */
#include "platform/desktop/letterbox.h"

#include <algorithm>
#include <cmath>

namespace desktop {

Letterbox Letterbox::Fit(int lw, int lh, int dw, int dh) {
  Letterbox b;
  b.logicalWidth = std::max(1, lw);
  b.logicalHeight = std::max(1, lh);
  b.drawableWidth = std::max(1, dw);
  b.drawableHeight = std::max(1, dh);
  // The tighter axis sets the scale: 540 x 960 in 1920 x 1080 gives min(3.56, 1.125) = 1.125,
  // hence a 608 x 1080 viewport at x = 656, y = 0.
  b.scale = std::min(float(b.drawableWidth) / float(b.logicalWidth),
                     float(b.drawableHeight) / float(b.logicalHeight));
  b.width = std::max(1, int(std::lround(b.logicalWidth * b.scale)));
  b.height = std::max(1, int(std::lround(b.logicalHeight * b.scale)));
  b.x = (b.drawableWidth - b.width) / 2;
  b.y = (b.drawableHeight - b.height) / 2;
  return b;
}

tv::Vec2 Letterbox::ToLogical(tv::Vec2 p) const {
  // Drawable top-left origin -> viewport-relative, bottom-left origin.
  float vx = p.x - float(x);
  float vyTop = p.y - float(drawableHeight - (y + height));
  float lx = vx / scale;
  float ly = float(logicalHeight) - vyTop / scale;
  return {std::clamp(lx, 0.0f, float(logicalWidth)), std::clamp(ly, 0.0f, float(logicalHeight))};
}

bool Letterbox::Inside(tv::Vec2 p) const {
  float top = float(drawableHeight - (y + height));
  // The right and bottom edges are exclusive, so adjoining bar pixels do not count as picture.
  return p.x >= float(x) && p.x < float(x + width) && p.y >= top && p.y < top + float(height);
}

}  // namespace desktop
