/*
 * Checks how a tap finds its control and how buttons are looked up by name. The tests place
 * rectangles in canvas units that equal screen pixels, queue pointer events and then step the
 * engine, which is when the events take effect. Click counters handed to MakeButton show who
 * received a tap. The name lookup is held against a plain walk over the live buttons while the
 * scene changes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/platform/ui/ui_fixture.h"

using namespace tv;
using tv::test::UiTest;

namespace {

// Canvas order decides first, then sibling order within a canvas. Along the diagonal a covers 100
// to 300, b 150 to 350 and c 300 to 400, so the tap at 200 meets a and b, and the one at 320 meets
// b and c.
TEST_F(UiTest, TapGoesToTheTopMostButton) {
  Canvas* low = MakeCanvas("low", 5);  // created first, but sorted above
  Canvas* high = MakeCanvas("high", 0);
  int a = 0, b = 0, c = 0;
  MakeButton("a", T(high), {100, 100}, {200, 200}, &a);
  MakeButton("b", T(high), {150, 150}, {200, 200}, &b);  // later sibling: on top of a
  MakeButton("c", T(low), {300, 300}, {100, 100}, &c);   // higher sortingOrder: on top of both

  Tap({120, 120});  // only a
  Tap({200, 200});  // a and b overlap
  Tap({320, 320});  // b and c overlap
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(UI::ButtonAt({320, 320})->gameObject()->name, "c");
  EXPECT_EQ(UI::ButtonAt({10, 10}), nullptr);
}

// What counts is where the topmost raycast target sits in the hierarchy. The label is a child of
// the button, so hitting it counts for the button; the overlay is a sibling drawn later, so
// hitting it ends there.
TEST_F(UiTest, OverlayBlocksUnlessItIsTheButtonsOwnChild) {
  Canvas* canvas = MakeCanvas("c");
  int clicks = 0;
  Button* button = MakeButton("play", T(canvas), {100, 100}, {300, 100}, &clicks);
  auto* label = MakeImage("label", T(button), {0, 0}, {300, 100})->gameObject()->AddComponent<Text>();
  label->text = "Play";

  Tap({150, 150});
  EXPECT_EQ(clicks, 1) << "the button's own label passes the tap on";

  Image* overlay = MakeImage("overlay", T(canvas), {0, 0}, {1080, 1920});
  overlay->color.w = 0;  // invisible, but still a raycast target
  Tap({150, 150});
  EXPECT_EQ(clicks, 1) << "a full-screen overlay blocks the button";
  EXPECT_TRUE(UI::IsPointerOverUI({150, 150}));

  overlay->raycastTarget = false;
  Tap({150, 150});
  EXPECT_EQ(clicks, 2);
}

// One way to keep the top button from clicking. The change runs after both buttons exist and
// before the tap. PrintTo gives GoogleTest a readable name for the case, as a std::function has no
// useful printed form.
struct SkipCase {
  const char* name;
  std::function<void(Button* top, CanvasGroup* group)> change;
  bool lowerClicks;  // whether the tap falls through to the button beneath
  friend void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }
};

class RoutingSkip : public UiTest, public ::testing::WithParamInterface<SkipCase> {};

// Both buttons cover the same square, so the lower counter tells a swallowed tap from one that
// passes through. The holder fills the canvas, which keeps the top button's coordinates equal to
// the lower one's.
TEST_P(RoutingSkip, TopButtonTakesNoTap) {
  Canvas* canvas = MakeCanvas("c");
  int lower = 0, top = 0;
  MakeButton("lower", T(canvas), {100, 100}, {200, 200}, &lower);
  GameObject* holder = CreateUIObject("holder", T(canvas));
  holder->GetComponent<RectTransform>()->Stretch();
  auto* group = holder->AddComponent<CanvasGroup>();
  Button* topButton = MakeButton("top", holder->transform(), {100, 100}, {200, 200}, &top);

  GetParam().change(topButton, group);
  Tap({150, 150});
  EXPECT_EQ(top, 0);
  EXPECT_EQ(lower, GetParam().lowerClicks ? 1 : 0);
}

// Switching off only the Button leaves its Image as a raycast target, so the tap stops there. The
// cases marked true take the top button out of the raycast altogether. The names become test name
// suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoutingSkip,
    ::testing::Values(
        // A greyed-out button still covers what lies beneath it.
        SkipCase{"NotInteractable", [](Button* b, CanvasGroup*) { b->interactable = false; }, false},
        SkipCase{"ComponentDisabled", [](Button* b, CanvasGroup*) { b->SetEnabled(false); }, false},
        SkipCase{"Inactive", [](Button* b, CanvasGroup*) { b->gameObject()->SetActive(false); }, true},
        SkipCase{"ParentInactive", [](Button*, CanvasGroup* g) { g->gameObject()->SetActive(false); }, true},
        SkipCase{"GroupNotInteractable", [](Button*, CanvasGroup* g) { g->interactable = false; }, true},
        SkipCase{"GroupNotBlocking", [](Button*, CanvasGroup* g) { g->blocksRaycasts = false; }, true},
        SkipCase{"NotARaycastTarget",
                 [](Button* b, CanvasGroup*) { b->GetComponent<Image>()->raycastTarget = false; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The button that took the press keeps its claim until release, while pressed() follows whether
// the pointer is over it at the moment. Releasing on b does nothing because b never had the press.
TEST_F(UiTest, ClickNeedsPressAndReleaseOnTheSameButton) {
  Canvas* canvas = MakeCanvas("c");
  int a = 0, b = 0;
  Button* ba = MakeButton("a", T(canvas), {100, 100}, {100, 100}, &a);
  MakeButton("b", T(canvas), {300, 100}, {100, 100}, &b);

  Input::QueuePointerDown({150, 150});
  engine.Step();
  EXPECT_TRUE(ba->pressed());
  Input::QueuePointerMove({350, 150});  // slides onto b
  engine.Step();
  EXPECT_FALSE(ba->pressed());
  Input::QueuePointerUp({350, 150});
  engine.Step();
  EXPECT_EQ(a + b, 0);

  // Sliding off and back before release still clicks.
  Input::QueuePointerDown({150, 150});
  // Down and move are queued together, so a single step handles both: a takes the press and has
  // already lost its pressed state when the step ends.
  Input::QueuePointerMove({600, 600});
  engine.Step();
  EXPECT_FALSE(ba->pressed());
  Input::QueuePointerMove({160, 160});
  engine.Step();
  EXPECT_TRUE(ba->pressed());
  Input::QueuePointerUp({160, 160});
  engine.Step();
  EXPECT_EQ(a, 1);
  EXPECT_FALSE(ba->pressed());

  // A press that starts off every button clicks nothing when released on one.
  Input::QueuePointerDown({700, 700});
  engine.Step();
  Input::QueuePointerUp({150, 150});
  engine.Step();
  EXPECT_EQ(a, 1);
}

// The module remembers the pressed control across frames. Destroying the object has to clear that
// pointer by the end of the next step, or the later release would reach a dead button.
TEST_F(UiTest, ButtonDestroyedWhilePressedClicksNothing) {
  Canvas* canvas = MakeCanvas("c");
  int clicks = 0;
  Button* b = MakeButton("a", T(canvas), {100, 100}, {100, 100}, &clicks);
  Input::QueuePointerDown({150, 150});
  engine.Step();
  EXPECT_EQ(UI::Module().pressedControl(), b);
  Destroy(b->gameObject());
  engine.Step();
  EXPECT_EQ(UI::Module().pressedControl(), nullptr);
  Input::QueuePointerUp({150, 150});
  engine.Step();
  EXPECT_EQ(clicks, 0);
}

// Press() works without a pointer and reports whether the handlers ran. Each blocking condition is
// undone before the next is set, so each refusal has a single cause, and the final count of 1
// comes from the first call.
TEST_F(UiTest, PressRunsHandlersOnlyWhenATapCould) {
  Canvas* canvas = MakeCanvas("c");
  int clicks = 0;
  GameObject* holder = CreateUIObject("holder", T(canvas));
  auto* group = holder->AddComponent<CanvasGroup>();
  Button* b = MakeButton("a", holder->transform(), {0, 0}, {10, 10}, &clicks);

  EXPECT_TRUE(b->Press());
  b->interactable = false;
  EXPECT_FALSE(b->Press());
  b->interactable = true;
  group->interactable = false;
  EXPECT_FALSE(b->Press());
  group->interactable = true;
  holder->SetActive(false);
  EXPECT_FALSE(b->Press());
  holder->SetActive(true);
  b->SetEnabled(false);
  EXPECT_FALSE(b->Press());
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, PointerOverUI) {
  Canvas* canvas = MakeCanvas("c");
  MakeImage("panel", T(canvas), {0, 0}, {200, 200});
  // The object carries two graphics, Image and Text, and either could catch the pointer, so both
  // flags must be off before (550, 510) counts as free.
  auto* text = MakeImage("hint", T(canvas), {500, 500}, {200, 50})->gameObject()->AddComponent<Text>();
  text->GetComponent<Image>()->raycastTarget = false;
  text->raycastTarget = false;
  GameObject* ghost = CreateUIObject("ghost", T(canvas));
  ghost->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  MakeImage("ghostImage", ghost->transform(), {800, 800}, {100, 100});

  EXPECT_TRUE(UI::IsPointerOverUI({100, 100}));
  EXPECT_FALSE(UI::IsPointerOverUI({200, 200})) << "the right and top edges are outside";
  EXPECT_FALSE(UI::IsPointerOverUI({550, 510}));
  EXPECT_FALSE(UI::IsPointerOverUI({850, 850}));
  EXPECT_FALSE(UI::IsPointerOverUI({1000, 100}));
  canvas->gameObject()->SetActive(false);
  EXPECT_FALSE(UI::IsPointerOverUI({100, 100}));
}

// Hidden buttons are found only on request, and even then an active one wins over an older hidden
// one of the same name.
TEST_F(UiTest, FindButtonByName) {
  Canvas* canvas = MakeCanvas("c");
  Button* hidden = MakeButton("retry", T(canvas), {0, 0}, {10, 10}, nullptr);
  hidden->gameObject()->SetActive(false);
  EXPECT_EQ(UI::FindButton("retry"), nullptr);
  EXPECT_EQ(UI::FindButton("retry", true), hidden);
  Button* shown = MakeButton("retry", T(canvas), {0, 0}, {10, 10}, nullptr);
  EXPECT_EQ(UI::FindButton("retry", true), shown) << "active ones first";
  EXPECT_EQ(UI::FindButton("next"), nullptr);
}

// What the lookup must agree with: the walk over every live component, active ones first.
Button* WalkForButton(std::string_view name, bool includeInactive) {
  for (Button* b : FindObjectsOfType<Button>(false))
    if (b->gameObject()->name == name) return b;
  // Reached only if no active button matched, so whatever this wider walk still finds is inactive.
  if (includeInactive)
    for (Button* b : FindObjectsOfType<Button>(true))
      if (b->gameObject()->name == name) return b;
  return nullptr;
}

// One scene changed step by step; after every step (each one made after a lookup, so the kept list
// is one step old) every name finds what the walk finds, active only and with inactive ones.
TEST_F(UiTest, FindButtonFindsWhatTheWalkFindsAfterEveryChange) {
  Canvas* canvas = MakeCanvas("c");
  GameObject* left = CreateUIObject("left", T(canvas));
  GameObject* right = CreateUIObject("right", T(canvas));
  Button* first = MakeButton("play", left->transform(), {0, 0}, {10, 10}, nullptr);
  Button* second = MakeButton("play", right->transform(), {0, 0}, {10, 10}, nullptr);
  Button* other = MakeButton("next", right->transform(), {0, 0}, {10, 10}, nullptr);
  GameObject* tpl = GameObject::CreateTemplate("spare");
  tpl->AddComponent<RectTransform>();
  tpl->AddComponent<Image>();
  tpl->AddComponent<Button>();
  GameObject* copy = nullptr;
  Button* late = nullptr;

  struct Step {
    const char* what;
    std::function<void()> change;
    const char* play;  // the parent of what the active-only lookup of "play" finds ("" for none)
  };
  // Order matters, as each step starts from the scene the last one left. Once the first button is
  // marked for destruction, right is expected before the frame ends, so the lookup must skip
  // marked objects at once. When the second's component goes, the renamed copy answers, and after
  // the copy is destroyed, late does.
  const std::vector<Step> steps = {
      {"as built: the first created of two", [] {}, "left"},
      {"its parent deactivated", [&] { left->SetActive(false); }, "right"},
      {"renamed while hidden", [&] { first->gameObject()->name = "next"; }, "right"},
      {"parent active again", [&] { left->SetActive(true); }, "right"},
      {"renamed back", [&] { first->gameObject()->name = "play"; }, "left"},
      {"a template copied in", [&] { copy = Instantiate(tpl, right->transform()); }, "left"},
      {"the copy renamed", [&] { copy->name = "play"; }, "left"},
      {"the first marked for destruction", [&] { Destroy(first->gameObject()); }, "right"},
      {"the frame ends and it goes", [&] { engine.Step(); }, "right"},
      {"the second's button component destroyed", [&] { Destroy(second); engine.Step(); }, "right"},
      {"a new one under a hidden parent",
       [&] {
         left->SetActive(false);
         late = MakeButton("play", left->transform(), {0, 0}, {10, 10}, nullptr);
       },
       "right"},
      {"moved under a shown parent", [&] { late->transform()->SetParent(right->transform()); }, "right"},
      {"the copy destroyed right away", [&] { DestroyImmediate(copy); }, "right"},
      {"the other renamed to play", [&] { other->gameObject()->name = "play"; }, "right"},
      {"the right side deactivated", [&] { right->SetActive(false); }, ""},
      {"the button itself hidden, the side shown",
       [&] {
         right->SetActive(true);
         other->gameObject()->SetActive(false);
       },
       "right"},
  };
  const char* names[] = {"play", "next", "spare", "left", "absent"};
  for (const Step& step : steps) {
    for (const char* n : names) (void)UI::FindButton(n, true);  // keep the list current before the change
    step.change();
    for (const char* n : names)
      for (bool inactive : {false, true})
        EXPECT_EQ(UI::FindButton(n, inactive), WalkForButton(n, inactive))
            << step.what << ": " << n << (inactive ? " with inactive ones" : "");
    // Agreement with the walk could hide an error common to both, so the expected result is also
    // written out by hand. The parent's name tells buttons with the same name apart.
    const Button* found = UI::FindButton("play");
    EXPECT_EQ(found ? found->transform()->parent()->gameObject()->name : "", step.play) << step.what;
  }
}

// The toggle starts on, so the one tap turns it off. The second argument of SetIsOn silences the
// event: the check mark returns, but seen still holds only the false from the tap.
TEST_F(UiTest, ToggleFlipsAndShowsItsCheckMark) {
  Canvas* canvas = MakeCanvas("c");
  Image* box = MakeImage("sound", T(canvas), {0, 0}, {100, 100});
  auto* toggle = box->gameObject()->AddComponent<Toggle>();
  Image* check = MakeImage("check", T(box), {0, 0}, {100, 100});
  toggle->graphic = check;
  std::vector<bool> seen;
  toggle->onValueChanged.Add([&](bool on) { seen.push_back(on); });

  Tap({50, 50});  // the check mark is the toggle's own child: the tap reaches the toggle
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(check->enabled());
  toggle->SetIsOn(true, false);
  EXPECT_TRUE(check->enabled());
  EXPECT_EQ(seen, std::vector<bool>{false});
}

// A reference inside the template has to be redirected to the matching component of the copy,
// otherwise the new button would keep pointing at the template's Image.
TEST_F(UiTest, InstantiatedButtonTargetsItsOwnImage) {
  Canvas* canvas = MakeCanvas("c");
  GameObject* tpl = GameObject::CreateTemplate("coinButton");
  tpl->AddComponent<RectTransform>();
  auto* tplImage = tpl->AddComponent<Image>();
  auto* tplButton = tpl->AddComponent<Button>();
  tplButton->targetGraphic = tplImage;

  GameObject* copy = Instantiate(tpl, T(canvas));
  auto* button = copy->GetComponent<Button>();
  EXPECT_EQ(button->targetGraphic.get(), copy->GetComponent<Image>());
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  // The copy is given no position, so it stands at the centre of the canvas.
  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
