/*
 * Checks the arithmetic that turns canvas scale, anchors, pivots, sizes and rotation into screen
 * rectangles. The fixture's screen is 1080 by 1920, where one canvas unit equals one pixel, so
 * expected numbers can be worked out by hand. The rectangle tests set fields and read the result
 * at once, without stepping the engine. Only the Transform test needs a step or an explicit layout
 * update, which carries values between the Transform and the anchored position.
 */
#include <gtest/gtest.h>

#include "tests/platform/ui/ui_fixture.h"

using namespace tv;
using tv::test::UiTest;

namespace {

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

// A screen size in pixels, the blend between its axes (0 is width, 1 is height) and the scale
// factor that must result.
struct ScaleCase {
  int width, height;
  float match;
  float expected;
};

class CanvasScale : public UiTest, public ::testing::WithParamInterface<ScaleCase> {};

// The factor is the width ratio to the power (1 - match) times the height ratio to the power
// match, against a 1080x1920 reference. For 2160x960 at 0.5 the ratios are 2 and 0.5, so the
// factor is 1; a plain average would give 1.25.
TEST_P(CanvasScale, BlendsWidthAndHeightInLogSpace) {
  const ScaleCase c = GetParam();
  Canvas* canvas = MakeCanvas("c");
  canvas->matchWidthOrHeight = c.match;
  Screen::SetSize(c.width, c.height);
  EXPECT_NEAR(canvas->ScaleFactor(), c.expected, 1e-4f);
  EXPECT_NEAR(canvas->size().x, c.width / c.expected, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasScale,
                         ::testing::Values(ScaleCase{1080, 1920, 0, 1}, ScaleCase{540, 960, 0, 0.5f},
                                           ScaleCase{540, 960, 1, 0.5f},
                                           ScaleCase{1080, 1080, 0, 1},             // width matched
                                           ScaleCase{1080, 1080, 1, 0.5625f},       // height matched
                                           ScaleCase{2160, 960, 0.5f, 1},           // ×2 and ×½ cancel
                                           ScaleCase{1080, 1920, 3, 1},             // match clamps
                                           ScaleCase{0, 0, 0, 1}));                  // no screen yet

// Expand takes the smaller of the two ratios and Shrink the larger. At 720x960 they are 0.667 and
// 0.5: Expand uses 0.5 and the canvas measures 1440x1920, while Shrink uses 0.667 and gets
// 1080x1440.
TEST_F(UiTest, ExpandKeepsTheWholeReferenceAreaOnScreenAndShrinkFillsIt) {
  Canvas* canvas = MakeCanvas("c");
  struct Case {
    Canvas::ScreenMatchMode mode;
    int width, height;
    float scale;
  };
  for (const Case& c : {Case{Canvas::ScreenMatchMode::Expand, 720, 960, 0.5f},   // short: height decides
                        Case{Canvas::ScreenMatchMode::Expand, 540, 1170, 0.5f},  // tall: width decides
                        Case{Canvas::ScreenMatchMode::Expand, 1080, 1920, 1},
                        Case{Canvas::ScreenMatchMode::Shrink, 720, 960, 720.0f / 1080},
                        Case{Canvas::ScreenMatchMode::Shrink, 540, 1170, 1170.0f / 1920}}) {
    canvas->screenMatchMode = c.mode;
    canvas->matchWidthOrHeight = 0.5f;  // not used by these modes
    Screen::SetSize(c.width, c.height);
    EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f) << c.width << "x" << c.height;
    const Vec2 size = canvas->size();
    if (c.mode == Canvas::ScreenMatchMode::Expand) {
      EXPECT_GE(size.x, 1080 - 0.01f);
      EXPECT_GE(size.y, 1920 - 0.01f);
    } else {
      EXPECT_LE(size.x, 1080 + 0.01f);
      EXPECT_LE(size.y, 1920 + 0.01f);
    }
  }
}

TEST_F(UiTest, ConstantPixelSizeIgnoresTheScreen) {
  Canvas* canvas = MakeCanvas("c");
  canvas->uiScaleMode = Canvas::ScaleMode::ConstantPixelSize;
  canvas->scaleFactor = 2;
  Screen::SetSize(300, 400);
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 2);
}

TEST_F(UiTest, CornerAnchorFollowsTheCornerAtTwoScreenSizes) {
  Canvas* canvas = MakeCanvas("c");
  GameObject* go = CreateUIObject("badge", T(canvas));
  auto* rt = go->GetComponent<RectTransform>();
  rt->SetAnchors(Vec2(1, 1));
  rt->pivot = Vec2(1, 1);
  rt->sizeDelta = Vec2(200, 100);
  rt->anchoredPosition = Vec2(-10, -20);

  // The pivot lands at (1080 - 10, 1920 - 20) = (1070, 1900). As it is the top-right corner, the
  // rectangle extends 200 left and 100 down from there.
  ExpectRect(rt->GetScreenRect(), 870, 1800, 200, 100);
  Screen::SetSize(540, 960);  // half size: half scale, still in the top-right corner
  ExpectRect(rt->GetScreenRect(), 435, 900, 100, 50);
  Screen::SetSize(1080, 1080);  // wider aspect, width matched: same scale, corner moves down
  ExpectRect(rt->GetScreenRect(), 870, 960, 200, 100);
}

TEST_F(UiTest, StretchPivotAndScaleCompose) {
  Canvas* canvas = MakeCanvas("c");
  GameObject* panel = CreateUIObject("panel", T(canvas));
  auto* prt = panel->GetComponent<RectTransform>();
  prt->Stretch(40);
  ExpectRect(prt->GetScreenRect(), 40, 40, 1000, 1840);
  EXPECT_FLOAT_EQ(prt->rect().width, 1000);

  GameObject* child = CreateUIObject("child", panel->transform());
  auto* crt = child->GetComponent<RectTransform>();
  crt->pivot = Vec2(0, 0);  // anchors at the centre by default
  crt->sizeDelta = Vec2(100, 50);
  ExpectRect(crt->GetScreenRect(), 540, 960, 100, 50);
  EXPECT_FLOAT_EQ(crt->rect().x, 0);  // pivot at the origin of its own space

  prt->SetLocalScale(Vec2(2, 2));  // scales about the panel's pivot (its centre)
  ExpectRect(crt->GetScreenRect(), 540, 960, 200, 100);
  // Doubling 1000x1840 about (540, 960) puts the left edge at 540 - 1000 and the bottom at 960 -
  // 1840. The child's pivot sits on that fixed point, so only its size changes.
  ExpectRect(prt->GetScreenRect(), -460, -880, 2000, 3680);
}

TEST_F(UiTest, AnchorSpanWithSizeDeltaAndPivotOffset) {
  Canvas* canvas = MakeCanvas("c");
  GameObject* go = CreateUIObject("bar", T(canvas));
  auto* rt = go->GetComponent<RectTransform>();
  rt->SetAnchors(Vec2(0.25f, 0.5f), Vec2(0.75f, 0.5f));  // half the width, zero height span
  rt->pivot = Vec2(0.5f, 0);
  rt->sizeDelta = Vec2(-40, 30);
  rt->anchoredPosition = Vec2(10, 5);
  // The anchors span 540 units, and 540 - 40 gives the width of 500. The pivot is at 540 + 10, so
  // the left edge is 550 - 250 = 300. The vertical span is zero, so sizeDelta.y is the whole
  // height.
  ExpectRect(rt->GetScreenRect(), 300, 965, 500, 30);

  // sizeDelta holds the difference from the anchor span, so a width of 300 over a span of 540 is
  // stored as -240.
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
  EXPECT_FLOAT_EQ(rt->sizeDelta.x, 300 - 540);
  EXPECT_FLOAT_EQ(rt->rect().width, 300);
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 80);
  EXPECT_FLOAT_EQ(rt->rect().height, 80);
}

TEST_F(UiTest, RotationTurnsTheRectangleAboutItsPivot) {
  Canvas* canvas = MakeCanvas("c");
  GameObject* go = CreateUIObject("wheel", T(canvas));
  auto* rt = go->GetComponent<RectTransform>();
  rt->sizeDelta = Vec2(200, 100);
  go->transform()->SetLocalEulerAngles(Vec3(0, 0, 90));
  ExpectRect(rt->GetScreenRect(), 490, 860, 100, 200);
  EXPECT_TRUE(rt->ContainsScreenPoint(Vec2(540, 1040)));   // above the centre: inside once turned
  // The unturned box reaches x = 640, so a hit test that ignored the rotation would wrongly accept
  // this point.
  EXPECT_FALSE(rt->ContainsScreenPoint(Vec2(630, 960)));   // right of the centre: outside
}

TEST_F(UiTest, TransformCarriesScreenPixelsBothWays) {
  Screen::SetSize(540, 960);
  Canvas* canvas = MakeCanvas("c");
  GameObject* go = CreateUIObject("icon", T(canvas));
  auto* rt = go->GetComponent<RectTransform>();
  rt->anchoredPosition = Vec2(100, 200);
  // The step runs the layout, which writes the anchored position into the Transform. At scale 0.5
  // the offset (100, 200) is (50, 100) pixels from the screen centre (270, 480).
  engine.Step();
  // World position of a UI object is its pivot on screen.
  EXPECT_NEAR(go->transform()->position().x, 270 + 50, 1e-3f);
  EXPECT_NEAR(go->transform()->position().y, 480 + 100, 1e-3f);

  // Moving the Transform directly (as a position tween would) is taken over by the layout.
  go->transform()->SetPosition(Vec3(100, 100, 0));
  UI::UpdateLayout();
  // The way back divides by the scale of 0.5: 100 - 270 = -170 pixels becomes -340 canvas units.
  EXPECT_NEAR(rt->anchoredPosition.x, (100 - 270) * 2, 1e-2f);
  EXPECT_NEAR(rt->anchoredPosition.y, (100 - 480) * 2, 1e-2f);
  EXPECT_NEAR(rt->GetScreenRect().center().x, 100, 1e-2f);

  // And an anchored position set later wins again, and survives a screen resize.
  rt->anchoredPosition = Vec2(0, 0);
  Screen::SetSize(1080, 1920);
  engine.Step();
  EXPECT_NEAR(go->transform()->position().x, 540, 1e-3f);
  EXPECT_NEAR(go->transform()->position().y, 960, 1e-3f);
  EXPECT_FLOAT_EQ(rt->anchoredPosition.x, 0);
}

TEST_F(UiTest, UnitValuesClamp) {
  Image img;
  img.fillAmount = 1.5f;
  EXPECT_FLOAT_EQ(img.fillAmount, 1);
  img.fillAmount = -0.25f;
  EXPECT_FLOAT_EQ(img.fillAmount, 0);
  img.fillAmount = 0.5f;
  img.fillAmount -= 0.2f;
  EXPECT_FLOAT_EQ(img.fillAmount, 0.3f);
  // Comparisons with NaN are false, so it would slip through a simple less-than and greater-than
  // clamp; here it has to become 0.
  img.fillAmount = std::nanf("");
  EXPECT_FLOAT_EQ(img.fillAmount, 0);
}

}  // namespace
