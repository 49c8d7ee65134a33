/*
 * Takes a screenshot of a scripted run and averages its pixels around logical points. ShootScript
 * fills a Screenshot through RunWindow and stb_image; At and Luma then share ForSquare, which maps
 * the point to pixels and clips the square.
 */
#include "support/screenshot.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "support/program_run.h"

namespace test {
namespace {

// Calls `f` with every pixel of the square around a logical point that lies inside the picture.
template <class F>
int ForSquare(const Screenshot& s, float lx, float ly, int rad, F&& f) {
  // Logical y grows upwards while rows run from the top, hence the flip: in a 1080 x 1920 picture
  // the point (270, 240) lands on column 540, row 1440.
  const int cx = int(lx / s.logicalW * float(s.w)), cy = int((1 - ly / s.logicalH) * float(s.h));
  int n = 0;
  for (int y = cy - rad; y <= cy + rad; ++y)
    for (int x = cx - rad; x <= cx + rad; ++x) {
      if (x < 0 || y < 0 || x >= s.w || y >= s.h) continue;
      f(&s.px[(size_t(y) * size_t(s.w) + size_t(x)) * 3]);
      ++n;
    }
  return n;
}

}  // namespace

Rgb Screenshot::At(float lx, float ly, int rad) const {
  Rgb sum;
  const int n = ForSquare(*this, lx, ly, rad, [&](const unsigned char* p) {
    sum.r += p[0];
    sum.g += p[1];
    sum.b += p[2];
  });
  if (n) sum = {sum.r / float(n), sum.g / float(n), sum.b / float(n)};
  return sum;
}

float Screenshot::Luma(float lx, float ly, int rad) const {
  float sum = 0;
  const int n =
      ForSquare(*this, lx, ly, rad, [&](const unsigned char* p) { sum += 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]; });
  // Black gives 0, so -1 can only mean that no pixel was inside.
  return n ? sum / float(n) : -1;
}

Screenshot ShootScript(const std::string& scriptPath, const std::string& shotName, std::vector<std::string>& lines) {
  const auto shotPath = TempPath(shotName + ".png");
  const ProgramRun r = RunWindow("--mute --script '" + scriptPath + "' --screenshot '" + shotPath.string() + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  lines = r.lines;
  Screenshot s;
  int n = 0;
  // Asking for 3 channels drops any alpha, which keeps the 3-byte stride ForSquare steps by.
  unsigned char* data = stbi_load(shotPath.c_str(), &s.w, &s.h, &n, 3);
  EXPECT_NE(data, nullptr) << "no screenshot at " << shotPath;
  if (data) {
    s.px.assign(data, data + size_t(s.w) * size_t(s.h) * 3);
    stbi_image_free(data);
  }
  return s;
}

}  // namespace test
