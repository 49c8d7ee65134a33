// The game's own screens laid out as the window paints them, at the default portrait screen and at
// other window shapes: every word a player must read is measured with the window's font and must
// stay inside its button, clear of every other word and of every other button, and not under a
// picture drawn after it (the colour wheel once covered "Tap to play"). Only the top layer of a
// screen is judged: what a dialog's backdrop covers is not meant to be read. Needs the font, not a
// window.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow/ui_manager.h"
#include "game/services/shop_manager.h"
#include "platform/desktop/font_atlas.h"
#include "platform/engine/input.h"
#include "platform/ui/button.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"

namespace {

using desktop::FontAtlas;

FontAtlas& Font() {
  static FontAtlas font(TARNVALE_FONT_PATH, TARNVALE_FONT_BOLD_PATH);
  return font;
}

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Overlap by more than `slack` pixels on both axes.
  bool Overlaps(const Box& o, float slack = 1.5f) const {
    return std::min(x1, o.x1) - std::max(x0, o.x0) > slack && std::min(y1, o.y1) - std::max(y0, o.y0) > slack;
  }
  bool Inside(const Box& o, float slack = 1.0f) const {
    return x0 >= o.x0 - slack && x1 <= o.x1 + slack && y0 >= o.y0 - slack && y1 <= o.y1 + slack;
  }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.x0 << ", " << b.y0 << " .. " << b.x1 << ", " << b.y1 << "]";
}

Box BoxOf(const tv::Rect& r) { return {r.xMin(), r.yMin(), r.xMax(), r.yMax()}; }

// The ink of a text item as the UI painter lays it out: wrapped at the rectangle's width, aligned in
// it, each line's glyph band centred in its line height.
Box InkOf(const tv::UIDrawItem& it) {
  FontAtlas& f = Font();
  std::string shown(it.text);
  if (f.Measure(shown, it.fontSize, it.bold).x > it.rect.width + 0.5f) {
    std::string wrapped;
    f.Wrap(shown, it.fontSize, it.bold, it.rect.width, wrapped);
    shown = wrapped;
  }
  const tv::Vec2 m = f.Measure(shown, it.fontSize, it.bold);
  const int lines = 1 + int(std::count(shown.begin(), shown.end(), '\n'));
  const float lineH = f.LineHeight(it.fontSize), blockH = lineH * float(lines);
  const int col = tv::Text::Column(it.alignment), row = tv::Text::Row(it.alignment);
  const tv::Rect& r = it.rect;
  const float x0 = col == 0 ? r.xMin() : col == 2 ? r.xMax() - m.x : r.center().x - m.x * 0.5f;
  const float top = row == 0 ? r.yMax() : row == 2 ? r.yMin() + blockH : r.center().y + blockH * 0.5f;
  const float band = (lineH - it.fontSize) * 0.5f;
  return {x0, top - blockH + band, x0 + m.x, top - band};
}

const tv::GameObject* ObjectOf(const tv::UIDrawItem& it) { return it.graphic ? it.graphic->gameObject() : nullptr; }

const tv::Selectable* ControlOf(const tv::GameObject* go) {
  for (const tv::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    if (const auto* s = t->gameObject()->GetComponent<tv::Selectable>()) return s;
  return nullptr;
}

// A button's face, when the button is not `own` (the control a text belongs to, if any).
bool IsFaceOfOtherControl(const tv::UIDrawItem& it, const tv::Selectable* own) {
  const tv::Selectable* c = ControlOf(ObjectOf(it));
  return c && c != own && it.graphic == c->targetGraphic.get();
}

std::string NameOf(const tv::UIDrawItem& it) {
  const tv::GameObject* go = ObjectOf(it);
  return go ? go->name : "?";
}

// The faults of one screen's top layer, one line each.
std::vector<std::string> LayoutFaults(int width, int height) {
  std::vector<tv::UIDrawItem> items;
  tv::UI::CollectDrawList(items);
  // The top layer starts at the last backdrop that covers (nearly) the whole screen.
  size_t first = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const tv::UIDrawItem& it = items[i];
    if (it.kind != tv::Graphic::Kind::Text && it.color.w > 0.3f && it.rect.width >= 0.9f * float(width) &&
        it.rect.height >= 0.9f * float(height))
      first = i;
  }
  std::vector<std::string> faults;
  auto say = [&](const std::string& s) { faults.push_back(s); };
  for (size_t i = first; i < items.size(); ++i) {
    const tv::UIDrawItem& t = items[i];
    if (t.kind != tv::Graphic::Kind::Text || t.text.empty() || t.color.w < 0.1f || std::abs(t.rotation) > 0.5f) continue;
    const Box ink = InkOf(t);
    std::ostringstream where;
    where << NameOf(t) << " \"" << t.text << "\" " << ink;
    if (ink.x0 < -1 || ink.x1 > float(width) + 1 || ink.y0 < -1 || ink.y1 > float(height) + 1)
      say(where.str() + " leaves the screen");
    // Inside its control's face.
    if (const tv::Selectable* c = ControlOf(ObjectOf(t)))
      for (const tv::UIDrawItem& face : items)
        if (face.graphic && face.graphic == c->targetGraphic.get() && !ink.Inside(BoxOf(face.rect))) {
          std::ostringstream s;
          s << where.str() << " leaves its button " << c->gameObject()->name << " " << BoxOf(face.rect);
          say(s.str());
        }
    for (size_t j = first; j < items.size(); ++j) {
      if (j == i) continue;
      const tv::UIDrawItem& o = items[j];
      if (o.color.w < 0.5f) continue;
      if (o.kind == tv::Graphic::Kind::Text) {
        if (j < i || o.text.empty() || std::abs(o.rotation) > 0.5f) continue;
        if (ink.Overlaps(InkOf(o))) say(where.str() + " overlaps the text " + NameOf(o) + " \"" + std::string(o.text) + "\"");
      } else if (IsFaceOfOtherControl(o, ControlOf(ObjectOf(t))) && ink.Overlaps(BoxOf(o.rect), 0)) {
        // Over or under a button it does not belong to, the word reads as that button's or is cut.
        std::ostringstream s;
        s << where.str() << " touches the button " << NameOf(o) << " " << BoxOf(o.rect);
        say(s.str());
      } else if (j > i && ink.Overlaps(BoxOf(o.rect), 3)) {
        std::ostringstream s;
        s << where.str() << " is under the picture " << NameOf(o) << " " << BoxOf(o.rect);
        say(s.str());
      }
    }
  }
  return faults;
}

struct ScreenSize {
  int width, height;
};

class ScreenLayout : public testsupport::GameSceneTest, public ::testing::WithParamInterface<ScreenSize> {
 protected:
  void SetUp() override {
    tv::Screen::SetSize(GetParam().width, GetParam().height);
    StartGame(false);
    SetInt("Terms", 1);
    SetInt("LEVEL", 17);
    SetInt("PlayerCount", 30);
    SetInt("Coin", 250);
    SetInt("ArrowBooster", 3);
    SetInt("ShiledBooster", 3);
  }
  void TearDown() override {
    GameSceneTest::TearDown();
    tv::Screen::SetSize(540, 960);
  }
  void Expect(const std::string& screen) {
    tv::UI::UpdateLayout();
    const std::vector<std::string> faults = LayoutFaults(GetParam().width, GetParam().height);
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << screen << " at " << GetParam().width << "x" << GetParam().height << ":" << all;
  }
  void Back() {
    tv::Input::QueueKey(tv::KeyCode::Escape, true);
    engine->Step();
    tv::Input::QueueKey(tv::KeyCode::Escape, false);
    StepSeconds(0.5f);
  }
};

TEST_P(ScreenLayout, MenuRunAndDialogsKeepEveryWordReadable) {
  LoadScene();
  StepSeconds(1.5f);
  Expect("the menu");
  ASSERT_TRUE(Press("SettingsButton"));
  StepSeconds(0.5f);
  Expect("the settings");
  ASSERT_TRUE(Press("SettingsCloseButton"));
  StepSeconds(0.5f);
  Back();
  ASSERT_TRUE(IsActive("GameQuitPanel"));
  Expect("the quit prompt");
  ASSERT_TRUE(Press("GameQuitNoButton"));
  StepSeconds(0.3f);
  ASSERT_TRUE(Press("StartButton"));
  StepSeconds(1.0f);
  Expect("the run");
  ASSERT_TRUE(Press("ShieldBoosterButton"));
  StepSeconds(0.5f);
  ASSERT_TRUE(IsActive("ShieldOn"));
  Expect("the run with the shield on");
}

TEST_P(ScreenLayout, ResultScreensAndTheKeyBoxKeepEveryWordReadable) {
  SetInt("Keys", 3);
  LoadScene();
  StepSeconds(1.5f);
  ASSERT_TRUE(IsActive("KeyRewardBoxPanel"));
  Expect("the key box");
  ASSERT_TRUE(Press("KeyBox2"));
  StepSeconds(5);
  Expect("the key box, a box opened");
  ASSERT_TRUE(Press("StartButton") || (Press("CloseKeyText") && Press("StartButton")));
  StepSeconds(0.5f);
  Corvane::UIManager::instance->SetLevelComplete();
  StepSeconds(5);
  ASSERT_TRUE(IsActive("NextButton"));
  Expect("level complete");
}

TEST_P(ScreenLayout, GameOverKeepsEveryWordReadable) {
  LoadScene();
  StepSeconds(1.5f);
  ASSERT_TRUE(Press("StartButton"));
  StepSeconds(0.5f);
  Corvane::UIManager::instance->SetGameover();
  StepSeconds(5);
  ASSERT_TRUE(IsActive("RetryButton"));
  Expect("game over");
}

TEST_P(ScreenLayout, ShopGiftBoxRateUsAndExitAdKeepEveryWordReadable) {
  SetInt("ShiledBooster", 0);
  SetInt("NativeAdGameExit", 1);
  LoadScene();
  StepSeconds(1.5f);
  ASSERT_TRUE(Press("ShieldBoosterButton"));  // none left: the shop opens on that entry
  StepSeconds(0.5f);
  ASSERT_TRUE(IsActive("BoosterShopPanel"));
  Expect("the shop");
  Find("BoosterShopPanel")->SetActive(false);

  ShopManager* shop = ShopManager::instance.get();
  shop->rateUsPanel->SetActive(true);
  StepSeconds(0.5f);
  ASSERT_TRUE(IsActive("RateUsPanel"));
  Expect("the rate-us dialog");
  shop->rateUsPanel->SetActive(false);

  shop->ShowSurpriseGiftBox();
  StepSeconds(5.0f);  // long enough for its decline to show
  ASSERT_TRUE(IsActive("CloseGiftBoxText"));
  Expect("the gift box");
  ASSERT_TRUE(Press("OpenGiftBoxButton"));
  StepSeconds(3.5f);
  ASSERT_TRUE(IsActive("GiftBoxContinueButton"));
  Expect("the gift box, opened");
  ASSERT_TRUE(Press("GiftBoxContinueButton"));
  StepSeconds(0.5f);

  Back();
  ASSERT_TRUE(IsActive("ExitNativeAd"));
  Expect("the exit ad prompt");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenLayout,
                         ::testing::Values(ScreenSize{540, 960}, ScreenSize{480, 960}, ScreenSize{540, 1170},
                                           ScreenSize{600, 960}, ScreenSize{720, 960}, ScreenSize{1080, 1920}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
