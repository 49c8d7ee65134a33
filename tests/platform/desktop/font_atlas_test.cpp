/*
 * Checks how FontAtlas bakes, measures, lays out, decodes and wraps text, using the two real font
 * files named by the build's macros. Most tests share the atlas behind Font(), and the
 * missing-file test builds its own. Widths are mostly compared with other measured widths, not
 * with fixed numbers, so Measure is the yardstick for both LayoutLine and Wrap.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/desktop/font_atlas.h"

namespace desktop {
namespace {

FontAtlas& Font() {
  // Built on the first call and then shared, so the fonts are baked once per test process. If the
  // constructor throws, the next call tries again.
  static FontAtlas font(TARNVALE_FONT_PATH, TARNVALE_FONT_BOLD_PATH);
  return font;
}

TEST(FontAtlas, BakesGlyphsAndMeasuresText) {
  FontAtlas& f = Font();
  size_t inked = 0;
  for (uint8_t p : f.pixels()) inked += p > 0;
  EXPECT_GT(inked, 10000u) << "the atlas holds glyph coverage";

  const float wide = f.Measure("WWWW", 40, false).x, narrow = f.Measure("iiii", 40, false).x;
  EXPECT_GT(wide, narrow * 2);
  EXPECT_NEAR(f.Measure("Level 12", 80, false).x, 2 * f.Measure("Level 12", 40, false).x, 0.5f)
      << "size scales linearly";
  EXPECT_GT(f.Measure("Level", 40, true).x, f.Measure("Level", 40, false).x) << "bold is wider";
  // Two lines: the widest line's width and two line heights.
  tv::Vec2 two = f.Measure("TAP\nTO PLAY", 40, false);
  EXPECT_FLOAT_EQ(two.y, 2 * f.LineHeight(40));
  EXPECT_FLOAT_EQ(two.x, f.Measure("TO PLAY", 40, false).x);
}

TEST(FontAtlas, LaysOutQuadsLeftToRightOnTheBaseline) {
  std::vector<GlyphQuad> q;
  // The space adds no quad but still moves the pen: q[2] is the "c", and the returned advance has
  // to match Measure for all four characters.
  float advance = Font().LayoutLine("Ab c", 50, false, q);
  ASSERT_EQ(q.size(), 3u) << "a space has no quad";
  EXPECT_LT(q[0].p0.x, q[1].p0.x);
  EXPECT_LT(q[1].p0.x, q[2].p0.x);
  EXPECT_GT(q[0].p1.y, 30) << "a capital rises well above the baseline";
  EXPECT_NEAR(q[0].p0.y, 0, 2) << "and sits on it";
  EXPECT_NEAR(advance, Font().Measure("Ab c", 50, false).x, 1e-3f);
  for (const GlyphQuad& g : q) {
    EXPECT_LT(g.uv0.x, g.uv1.x);
    EXPECT_GT(g.uv0.y, g.uv1.y) << "texture rows run top-down, quads bottom-up";
  }
}

TEST(FontAtlas, DecodesUtf8AndReplacesWhatItCannotDraw) {
  // The literal is split because a hex escape takes every hex digit after it, so "\x972" would be
  // read as one escape. Decoding 0xC3 0x97 gives 3 * 64 + 23 = 0xD7, and i moves 0, 1, 3, 4.
  std::string s = "x\xC3\x97" "2";  // "x×2"
  size_t i = 0;
  EXPECT_EQ(FontAtlas::NextCodePoint(s, i), uint32_t('x'));
  EXPECT_EQ(FontAtlas::NextCodePoint(s, i), 0xD7u);
  EXPECT_EQ(FontAtlas::NextCodePoint(s, i), uint32_t('2'));
  EXPECT_EQ(i, s.size());

  std::string broken = "\xC3";  // truncated sequence
  // NextCodePoint advances i through the reference, so it must go back to 0 before a new string is
  // read.
  i = 0;
  EXPECT_EQ(FontAtlas::NextCodePoint(broken, i), uint32_t('?'));
  // Characters outside the atlas draw as '?', with its width.
  EXPECT_FLOAT_EQ(Font().Measure("\xE2\x82\xAC", 40, false).x, Font().Measure("?", 40, false).x);
}

TEST(FontAtlas, AMissingFontFileIsReportedByName) {
  try {
    FontAtlas f("/nonexistent/Font.ttf", TARNVALE_FONT_BOLD_PATH);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/Font.ttf"), std::string::npos);
  }
}

}  // namespace
}  // namespace desktop

namespace desktop {
namespace {

TEST(FontAtlas, WrapsAtSpacesToFitAWidth) {
  FontAtlas& f = Font();
  std::string out;
  const std::string text = "By playing you accept the Terms of Use and the Privacy Policy";
  const float width = f.Measure("By playing you accept", 30, false).x + 1;
  f.Wrap(text, 30, false, width, out);
  EXPECT_EQ(out, "By playing you accept\nthe Terms of Use and\nthe Privacy Policy");
  // For the last line find returns npos, which min turns into the text's size; start then passes
  // the end and the loop stops.
  for (size_t start = 0; start < out.size();) {
    size_t end = std::min(out.find('\n', start), out.size());
    EXPECT_LE(f.Measure(std::string_view(out).substr(start, end - start), 30, false).x, width);
    start = end + 1;
  }
  // Breaks that are there stay; a word wider than the box keeps a line of its own.
  f.Wrap("Level\ncomplete", 30, false, 1000, out);
  EXPECT_EQ(out, "Level\ncomplete");
  f.Wrap("Congratulations you won", 30, false, 10, out);
  EXPECT_EQ(out, "Congratulations\nyou\nwon");
}

}  // namespace
}  // namespace desktop
