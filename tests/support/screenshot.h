// A program screenshot read back for picture tests: the pixels, and means over small squares around
// logical points of the 540 x 960 screen (origin bottom-left).
#pragma once

#include <string>
#include <vector>

namespace test {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

struct Screenshot {
  std::vector<unsigned char> px;  // RGB rows from the top
  int w = 0, h = 0;
  float logicalW = 540, logicalH = 960;

  // The mean colour of the square of half-size `rad` pixels around a logical point (0 when outside).
  Rgb At(float lx, float ly, int rad = 2) const;
  // The mean brightness (0..255) of such a square, or -1 when it lies outside the picture.
  float Luma(float lx, float ly, int rad = 3) const;
};

// Plays a script file in a window under Xvfb (muted) to its last frame and loads the screenshot taken
// there; `lines` receives the program's output. Test failures name a failed run or a missing picture.
Screenshot ShootScript(const std::string& scriptPath, const std::string& shotName, std::vector<std::string>& lines);

}  // namespace test
