/*
 * Checks the flat list of draw items that the UI builds from live canvases. The tests set up
 * canvases, images, texts and buttons with the fixture's helpers, call UI::CollectDrawList and
 * compare the order, colour, geometry and control state of the items. The same vector is passed
 * again after each change, so every collection must replace the old contents. Pointer input and
 * destruction need an engine step before they show in the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/ui/ui_fixture.h"

using namespace tv;
using tv::test::UiTest;

namespace {

// Reduces each item to its text or its sprite name, so that draw order can be compared as a plain
// list of strings.
std::vector<std::string> Sprites(const std::vector<UIDrawItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.emplace_back(i.kind == Graphic::Kind::Text ? i.text : i.sprite);
  return out;
}

TEST_F(UiTest, DrawOrderFollowsCanvasOrderThenHierarchy) {
  // Created out of drawing order on purpose: base has the lower order and must come first, while
  // top and later share order 1 and must keep the order in which they were made.
  Canvas* top = MakeCanvas("top", 1);
  Canvas* base = MakeCanvas("base", 0);
  Canvas* sameOrderLater = MakeCanvas("later", 1);
  MakeImage("t", T(top), {0, 0}, {10, 10});
  Image* b1 = MakeImage("b1", T(base), {0, 0}, {10, 10});
  MakeImage("b1child", T(b1), {0, 0}, {10, 10});
  MakeImage("b2", T(base), {0, 0}, {10, 10});
  MakeImage("l", T(sameOrderLater), {0, 0}, {10, 10});
  Image* hidden = MakeImage("hidden", T(base), {0, 0}, {10, 10});
  // An inactive object and, below, a disabled component on an active object must both be left out.
  hidden->gameObject()->SetActive(false);
  Image* disabled = MakeImage("disabled", T(base), {0, 0}, {10, 10});
  disabled->SetEnabled(false);
  auto* label = CreateUIObject("label", T(top))->AddComponent<Text>();
  label->text = "Level 3";

  std::vector<UIDrawItem> items;
  UI::CollectDrawList(items);
  EXPECT_EQ(Sprites(items), (std::vector<std::string>{"b1", "b1child", "b2", "t", "Level 3", "l"}));
  // Index 3 is "t", the first item after the three from the base canvas.
  EXPECT_EQ(items[3].sortingOrder, 1);

  // Re-ordering siblings re-orders the drawing.
  T(b1)->SetAsLastSibling();
  // b1 moves behind b2 and takes its child along, since a child is drawn straight after its
  // parent.
  UI::CollectDrawList(items);
  EXPECT_EQ(Sprites(items), (std::vector<std::string>{"b2", "b1", "b1child", "t", "Level 3", "l"}));
}

TEST_F(UiTest, GroupAlphasMultiplyDownTheHierarchy) {
  Canvas* canvas = MakeCanvas("c");
  GameObject* outer = CreateUIObject("outer", T(canvas));
  outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
  GameObject* inner = CreateUIObject("inner", outer->transform());
  auto* innerGroup = inner->AddComponent<CanvasGroup>();
  innerGroup->alpha = 0.5f;
  Image* img = MakeImage("coin", inner->transform(), {0, 0}, {10, 10});
  img->color = Color(1, 0.5f, 0.25f, 0.8f);

  std::vector<UIDrawItem> items;
  UI::CollectDrawList(items);
  ASSERT_EQ(items.size(), 1u);
  // The image's own alpha times both groups: 0.8 * 0.5 * 0.5 = 0.2.
  EXPECT_NEAR(items[0].color.w, 0.2f, 1e-6f);
  EXPECT_FLOAT_EQ(items[0].color.y, 0.5f) << "alpha only: the colour itself is kept";
  // Groups alone, without the image's colour: 0.5 * 0.5.
  EXPECT_NEAR(CanvasGroup::AlphaOf(img->gameObject()), 0.25f, 1e-6f);

  innerGroup->ignoreParentGroups = true;
  UI::CollectDrawList(items);
  // The outer group no longer counts, which leaves 0.8 * 0.5 = 0.4.
  EXPECT_NEAR(items[0].color.w, 0.4f, 1e-6f);

  innerGroup->alpha = 0;  // fully faded: nothing to draw
  UI::CollectDrawList(items);
  EXPECT_TRUE(items.empty());
}

TEST_F(UiTest, DrawItemsCarryScaledGeometryAndControlState) {
  Screen::SetSize(540, 960);  // canvas scale 0.5
  Canvas* canvas = MakeCanvas("c");
  int clicks = 0;
  Button* b = MakeButton("spin", T(canvas), {100, 200}, {300, 100}, &clicks);
  auto* text = CreateUIObject("label", T(b))->AddComponent<Text>();
  text->text = "Spin";
  text->fontSize = 60;
  text->outline = true;
  Image* bar = MakeImage("bar", T(canvas), {0, 0}, {10, 10});
  bar->type = Image::Type::Filled;
  bar->fillMethod = Image::FillMethod::Horizontal;
  bar->fillAmount = 0.25f;

  Input::QueuePointerDown({100, 125});  // (100, 200) + half of (300, 100), at scale 0.5
  // The queued press takes effect only when the engine steps.
  engine.Step();
  std::vector<UIDrawItem> items;
  UI::CollectDrawList(items);
  // Stops here on a wrong count, as the checks below use fixed places: 0 is the button's face, 1
  // its label, 2 the bar.
  ASSERT_EQ(items.size(), 3u);
  const UIDrawItem& button = items[0];
  // Canvas units times the scale of 0.5: x 100 becomes 50, y 200 becomes 100, and width 300
  // becomes 150. The font size below halves in the same way.
  EXPECT_NEAR(button.rect.x, 50, 1e-3f);
  EXPECT_NEAR(button.rect.y, 100, 1e-3f);
  EXPECT_NEAR(button.rect.width, 150, 1e-3f);
  EXPECT_TRUE(button.pressed);
  EXPECT_FLOAT_EQ(button.color.x, b->pressedColor.x);
  EXPECT_FLOAT_EQ(items[1].fontSize, 30);
  EXPECT_FLOAT_EQ(items[1].outlineWidth, 1);
  EXPECT_FALSE(items[1].pressed) << "the label is not the button's target graphic";
  // The whole control sinks while held, face and label alike, towards the button's centre.
  EXPECT_TRUE(button.control);
  EXPECT_FALSE(items[1].control);
  EXPECT_TRUE(button.held);
  EXPECT_TRUE(items[1].held) << "the label belongs to the held button";
  // The centre of the button's scaled rectangle, 50 + 150 / 2 and 100 + 50 / 2, not the centre of
  // the label.
  EXPECT_NEAR(items[1].heldCentre.x, 125, 1e-3f);
  EXPECT_NEAR(items[1].heldCentre.y, 125, 1e-3f);
  EXPECT_FALSE(items[2].held || items[2].disabled) << "the bar belongs to no control";
  EXPECT_FALSE(button.disabled || items[1].disabled);
  EXPECT_FLOAT_EQ(items[2].fillAmount, 0.25f);
  EXPECT_EQ(items[2].fillMethod, Image::FillMethod::Horizontal);

  Input::QueuePointerUp({100, 125});
  // Set before the step that handles the release, so the button is already unusable by then and no
  // click is counted.
  b->interactable = false;
  engine.Step();
  UI::CollectDrawList(items);
  EXPECT_FALSE(items[0].pressed);
  EXPECT_FALSE(items[0].held || items[1].held);
  EXPECT_TRUE(items[0].disabled && items[1].disabled) << "a button that cannot be used greys its label too";
  EXPECT_FLOAT_EQ(items[0].color.w, b->disabledColor.w);
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiTest, TemplatesAndDisabledCanvasesAreNotDrawn) {
  // Has a canvas and an image like a drawable object, so being a template is what keeps it off the
  // list.
  GameObject* tpl = GameObject::CreateTemplate("popup");
  tpl->AddComponent<RectTransform>();
  tpl->AddComponent<Canvas>();
  tpl->AddComponent<Image>()->sprite = "popup";
  Canvas* off = MakeCanvas("off");
  MakeImage("x", T(off), {0, 0}, {10, 10});
  off->SetEnabled(false);

  std::vector<UIDrawItem> items;
  UI::CollectDrawList(items);
  EXPECT_TRUE(items.empty());
  // The point lies inside the 10 by 10 image on the disabled canvas, which must not catch the
  // pointer either.
  EXPECT_FALSE(UI::IsPointerOverUI({5, 5}));
}

TEST_F(UiTest, DestroyedCanvasesLeaveTheScreen) {
  Canvas* whole = MakeCanvas("whole");
  MakeImage("a", T(whole), {0, 0}, {10, 10});
  Canvas* part = MakeCanvas("part");
  MakeImage("b", T(part), {0, 0}, {10, 10});
  std::vector<UIDrawItem> items;
  UI::CollectDrawList(items);
  EXPECT_EQ(items.size(), 2u);

  // Two ways to lose a canvas: here the whole object goes with its children, below the image
  // object lives on without a canvas above it.
  Destroy(whole->gameObject());
  Destroy(part);  // the component alone: its images are no longer on a canvas
  // Destroyed objects stay until the frame ends, so the list is collected after a step.
  engine.Step();
  UI::CollectDrawList(items);
  EXPECT_TRUE(items.empty());
  EXPECT_FALSE(UI::IsPointerOverUI({5, 5}));
}

}  // namespace
