/*
 * Draws interface images through the desktop window and judges them by the pixels read back. The
 * tests share one helper that builds a canvas holding a single image stretched over it, then
 * change that image's fill, colour, sprite or group alpha. A change is stepped into a frame and
 * redrawn before the pixels are read, so that order has to stay. The panel test also uses the
 * scene's renderer count from the frame statistics, which tells whether the scene was drawn
 * beneath the image.
 */
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "tests/platform/desktop/desktop_fixture.h"

namespace desktop {
namespace {

using test::WindowTest;

class UiDrawTest : public WindowTest {
 protected:
  // A full-screen canvas in screen pixels with one image covering it.
  tv::Image* FullScreenImage(const char* sprite, tv::Color color) {
    tv::GameObject* c = tv::CreateUIObject("Canvas");
    auto* canvas = c->AddComponent<tv::Canvas>();
    canvas->uiScaleMode = tv::Canvas::ScaleMode::ConstantPixelSize;
    tv::GameObject* go = tv::CreateUIObject("Image", c->transform());
    go->GetComponent<tv::RectTransform>()->Stretch();
    auto* img = go->AddComponent<tv::Image>();
    img->sprite = sprite;
    img->color = color;
    return img;
  }
  bool RedAt(const std::vector<uint8_t>& px, int w, int h, float fx, float fy) {
    // The point has y up but the picture's rows run from the top, so y is flipped: fy 0.25 in a
    // picture 960 high gives row 720. fy 0 gives row 960, one past the end, which is why both
    // coordinates are clamped before indexing.
    int x = int(fx * float(w)), yTop = int((1 - fy) * float(h));
    const uint8_t* p = &px[(size_t(std::clamp(yTop, 0, h - 1)) * size_t(w) + size_t(std::clamp(x, 0, w - 1))) * 3];
    // Leaves some room for blending at the edges, while white still fails because its green and
    // blue are high.
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
  }
};

// The origin depends on the method: Horizontal 0 grows from the left and 1 from the right,
// Vertical 0 from the bottom, and Radial360 2 starts at the top. With Horizontal, origin 1 and
// amount 0.25, red covers x from 0.75 to 1, so 0.9 is filled and 0.6 is empty.
struct FillCase {
  const char* name;
  tv::Image::FillMethod method;
  int origin;
  bool clockwise;
  float amount;
  // Points (fractions of the screen, y up) that must be red, and ones that must not.
  std::vector<tv::Vec2> filled, empty;
};

TEST_F(UiDrawTest, FilledImagesShowTheirFillAmount) {
  const FillCase cases[] = {
      {"left half", tv::Image::FillMethod::Horizontal, 0, true, 0.5f, {{0.1f, 0.5f}, {0.4f, 0.5f}}, {{0.6f, 0.5f}, {0.9f, 0.5f}}},
      {"right quarter", tv::Image::FillMethod::Horizontal, 1, true, 0.25f, {{0.9f, 0.5f}}, {{0.6f, 0.5f}, {0.1f, 0.5f}}},
      {"bottom third", tv::Image::FillMethod::Vertical, 0, true, 0.33f, {{0.5f, 0.1f}}, {{0.5f, 0.5f}, {0.5f, 0.9f}}},
      // Radial from the top, clockwise, a quarter: the top-right quadrant.
      {"radial quarter", tv::Image::FillMethod::Radial360, 2, true, 0.25f, {{0.7f, 0.8f}}, {{0.3f, 0.8f}, {0.3f, 0.2f}, {0.7f, 0.2f}}},
      {"radial counter-clockwise", tv::Image::FillMethod::Radial360, 2, false, 0.25f, {{0.3f, 0.8f}}, {{0.7f, 0.8f}, {0.7f, 0.2f}}},
  };
  tv::Image* img = FullScreenImage("", tv::Color(1, 0, 0, 1));
  img->type = tv::Image::Type::Filled;
  // One image serves all the cases, so each case sets every fill field; one left out would carry
  // over from the case before.
  for (const FillCase& c : cases) {
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->fillAmount = c.amount;
    Frames(1);
    frontend->Redraw();
    int w = 0, h = 0;
    std::vector<uint8_t> px = frontend->ReadPixels(w, h);
    for (tv::Vec2 p : c.filled) EXPECT_TRUE(RedAt(px, w, h, p.x, p.y)) << c.name << " at " << p.x << "," << p.y;
    for (tv::Vec2 p : c.empty) EXPECT_FALSE(RedAt(px, w, h, p.x, p.y)) << c.name << " at " << p.x << "," << p.y;
  }
  img->fillAmount = 0;
  Frames(1);
  frontend->Redraw();
  int w = 0, h = 0;
  std::vector<uint8_t> px = frontend->ReadPixels(w, h);
  EXPECT_FALSE(RedAt(px, w, h, 0.5f, 0.5f)) << "an empty fill draws nothing";
}

TEST_F(UiDrawTest, CanvasGroupAlphaFadesWhatIsDrawn) {
  tv::Image* img = FullScreenImage("", tv::Color(1, 0, 0, 1));
  auto* group = img->gameObject()->AddComponent<tv::CanvasGroup>();
  // Steps and redraws before it reads, so an alpha set just before the call is in the picture.
  // Returns the red byte of the middle pixel.
  auto centreRed = [&] {
    Frames(1);
    frontend->Redraw();
    int w = 0, h = 0;
    std::vector<uint8_t> px = frontend->ReadPixels(w, h);
    return int(px[(size_t(h / 2) * size_t(w) + size_t(w / 2)) * 3]);
  };
  group->alpha = 1;
  const int full = centreRed();
  group->alpha = 0.5f;
  const int half = centreRed();
  group->alpha = 0;
  const int none = centreRed();
  EXPECT_GT(full, 240);
  // Compared with the full reading instead of a fixed value: if full reads 255, half must be below
  // 215 and still above the reading at alpha 0.
  EXPECT_LT(half, full - 40);
  EXPECT_GT(half, none);
}

TEST_F(UiDrawTest, TheSceneIsNotDrawnUnderAnOpaquePanelOverTheWholeScreen) {
  LoadDemo({.runners = 40});
  tv::Image* img = FullScreenImage("", tv::Color(0.2f, 0.4f, 0.6f, 1));
  // Over the demo's own UI.
  img->transform()->parent()->gameObject()->GetComponent<tv::Canvas>()->sortingOrder = 100;
  struct Case {
    const char* name;
    tv::Color color;
    const char* sprite;
    bool sceneDrawn;
  };
  const Case cases[] = {
      {"opaque plain panel", tv::Color(0.2f, 0.4f, 0.6f, 1), "", false},
      {"a touch see-through", tv::Color(0.2f, 0.4f, 0.6f, 0.99f), "", true},
      {"a sprite (rounded corners)", tv::Color(0.2f, 0.4f, 0.6f, 1), "panel", true},
  };
  for (const Case& c : cases) {
    img->color = c.color;
    img->sprite = c.sprite;
    Frames(1);
    frontend->Redraw();
    EXPECT_EQ(frontend->stats().scene.renderers > 0, c.sceneDrawn) << c.name;
    if (c.sceneDrawn) continue;
    int w = 0, h = 0;
    const std::vector<uint8_t> px = frontend->ReadPixels(w, h);
    size_t other = 0;
    // The panel's 0.2, 0.4 and 0.6 times 255 are exactly 51, 102 and 153, so a single pixel of
    // scene or demo interface showing through is counted.
    for (size_t i = 0; i < px.size(); i += 3) other += px[i] != 51 || px[i + 1] != 102 || px[i + 2] != 153;
    EXPECT_EQ(other, 0u) << c.name << ": the panel's colour everywhere";
  }
  // Not covering the whole screen: the scene shows beside it.
  img->color = tv::Color(0.2f, 0.4f, 0.6f, 1);
  img->sprite = "";
  img->GetComponent<tv::RectTransform>()->Stretch(5);
  Frames(1);
  EXPECT_GT(frontend->stats().scene.renderers, 0);
}

}  // namespace
}  // namespace desktop
