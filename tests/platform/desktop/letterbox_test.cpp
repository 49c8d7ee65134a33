#include <gtest/gtest.h>

#include "platform/desktop/letterbox.h"

namespace desktop {
namespace {

struct FitCase {
  int dw, dh;
  int x, y, w, h;
};

class LetterboxFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(LetterboxFit, KeepsThePortraitShapeCentred) {
  const FitCase c = GetParam();
  Letterbox b = Letterbox::Fit(540, 960, c.dw, c.dh);
  EXPECT_EQ(b.x, c.x);
  EXPECT_EQ(b.y, c.y);
  EXPECT_EQ(b.width, c.w);
  EXPECT_EQ(b.height, c.h);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LetterboxFit,
                         ::testing::Values(FitCase{540, 960, 0, 0, 540, 960},      // exact
                                           FitCase{1080, 1920, 0, 0, 1080, 1920},  // high DPI
                                           FitCase{1280, 960, 370, 0, 540, 960},   // wide: side bars
                                           FitCase{540, 1200, 0, 120, 540, 960},   // tall: top and bottom bars
                                           FitCase{270, 960, 0, 240, 270, 480}));  // narrow: scaled down

TEST(Letterbox, MapsDrawablePointsToLogicalPixelsBottomUp) {
  // 1280 x 960 drawable: the picture spans x 370..910.
  Letterbox b = Letterbox::Fit(540, 960, 1280, 960);
  EXPECT_EQ(b.ToLogical({370, 0}), tv::Vec2(0, 960)) << "top-left of the picture";
  EXPECT_EQ(b.ToLogical({910, 960}), tv::Vec2(540, 0)) << "bottom-right";
  EXPECT_EQ(b.ToLogical({640, 480}), tv::Vec2(270, 480)) << "centre";
  // Points on a bar clamp to the picture's edge, so a drag off the side still steers to the side.
  EXPECT_EQ(b.ToLogical({10, 480}), tv::Vec2(0, 480));
  EXPECT_FALSE(b.Inside({10, 480}));
  EXPECT_TRUE(b.Inside({640, 480}));

  // Scaled: 270 x 960 drawable, picture 270 x 480 at y 240..720 (from the top).
  Letterbox s = Letterbox::Fit(540, 960, 270, 960);
  EXPECT_EQ(s.ToLogical({135, 480}), tv::Vec2(270, 480));
  EXPECT_EQ(s.ToLogical({0, 240}), tv::Vec2(0, 960));
}

TEST(Letterbox, DegenerateSizesNeverDivideByZero) {
  Letterbox b = Letterbox::Fit(540, 960, 0, 0);
  EXPECT_GE(b.width, 1);
  EXPECT_GE(b.height, 1);
  tv::Vec2 p = b.ToLogical({0, 0});
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

}  // namespace
}  // namespace desktop
