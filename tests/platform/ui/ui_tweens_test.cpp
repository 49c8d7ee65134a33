/*
 * Checks that tweens on UI fields reach their end values and stop with their target. Each test
 * starts its tweens and then moves time forward with StepSeconds. Values in flight are checked
 * only loosely, while end values must match to float precision.
 */
#include <gtest/gtest.h>

#include "platform/ui/ui_tweens.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace tv;
using tv::test::UiTest;

namespace {

TEST_F(UiTest, FadesAndFillsReachTheirEnds) {
  Canvas* canvas = MakeCanvas("c");
  auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
  Image* bar = MakeImage("bar", T(canvas), {0, 0}, {100, 10});
  bar->color = Color(0.2f, 0.4f, 0.6f, 1);
  auto* label = CreateUIObject("label", T(canvas))->AddComponent<Text>();
  label->color.w = 0;

  bool done = false;
  DOFade(group, 0, 0.5f).OnComplete([&] { done = true; });
  DOFade(label, 0.45f, 0.4f).SetEase(EaseType::Flash);
  DOFillAmount(bar, 0, 1.0f);
  engine.StepSeconds(0.25f);
  // EXPECT_GT is a template and would not convert the wrapped values itself, hence the casts to
  // float.
  EXPECT_GT(float(group->alpha), 0.1f);
  EXPECT_LT(float(group->alpha), 0.9f);
  EXPECT_GT(float(bar->fillAmount), 0.5f);

  engine.StepSeconds(1.0f);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(group->alpha, 0);
  EXPECT_FLOAT_EQ(label->color.w, 0.45f);
  EXPECT_FLOAT_EQ(bar->fillAmount, 0);
  EXPECT_FLOAT_EQ(bar->color.x, 0.2f) << "a fade leaves the colour alone";
}

TEST_F(UiTest, ColourAndAnchorTweensLandExactly) {
  Canvas* canvas = MakeCanvas("c");
  Image* coin = MakeImage("coin", T(canvas), {0, 0}, {10, 10});
  auto* rt = coin->rectTransform();
  // OutBack runs past its target before settling, so landing on 300 and 400 shows that the
  // overshoot is not left behind.
  DOAnchorPos(rt, Vec2(300, 400), 0.5f).SetEase(EaseType::OutBack);
  DOColor(coin, Colors::Red, 0.5f);
  engine.StepSeconds(0.6f);
  EXPECT_FLOAT_EQ(rt->anchoredPosition.x, 300);
  EXPECT_FLOAT_EQ(rt->anchoredPosition.y, 400);
  EXPECT_EQ(coin->color, Colors::Red);
  EXPECT_NEAR(rt->GetScreenRect().x, 300, 1e-3f);
}

TEST_F(UiTest, TweensStopWithTheirObject) {
  Canvas* canvas = MakeCanvas("c");
  Image* bar = MakeImage("bar", T(canvas), {0, 0}, {100, 10});
  Tween t = DOFillAmount(bar, 0, 1.0f);
  engine.StepSeconds(0.2f);
  Destroy(bar->gameObject());
  engine.StepSeconds(0.2f);  // must not touch the destroyed image
  EXPECT_FALSE(t.IsActive());
  // The cast picks the CanvasGroup overload of DOFade; a null target must give a tween that is not
  // active.
  EXPECT_FALSE(DOFade(static_cast<CanvasGroup*>(nullptr), 0, 1).IsActive());
}

}  // namespace
