#pragma once
// A headless engine with a portrait screen and helpers to build canvases and controls.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/ui/ui.h"

namespace tv::test {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen::SetSize(1080, 1920); }
  void TearDown() override { Screen::SetSize(540, 960); }

  // A canvas whose units are screen pixels at 1080 × 1920.
  static Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0) {
    GameObject* go = CreateUIObject(name);
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    return c;
  }
  static Transform* T(Component* c) { return c->transform(); }

  // A rectangle with its bottom-left corner at `pos` (in the parent's units, from its bottom-left).
  static RectTransform* Place(GameObject* go, Vec2 pos, Vec2 size) {
    auto* rt = go->GetComponent<RectTransform>();
    rt->SetAnchors(Vec2(0));
    rt->pivot = Vec2(0);
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
  }
  static Image* MakeImage(const std::string& name, Transform* parent, Vec2 pos, Vec2 size) {
    GameObject* go = CreateUIObject(name, parent);
    Place(go, pos, size);
    auto* img = go->AddComponent<Image>();
    img->sprite = name;
    return img;
  }
  static Button* MakeButton(const std::string& name, Transform* parent, Vec2 pos, Vec2 size, int* clicks) {
    Image* img = MakeImage(name, parent, pos, size);
    auto* b = img->gameObject()->AddComponent<Button>();
    if (clicks) b->onClick.Add([clicks] { ++*clicks; });
    return b;
  }

  // A tap is a press frame and a release frame.
  void Tap(Vec2 p) {
    UI::QueueTap(p);
    engine.Step();
    engine.Step();
  }

  Engine engine;
};

}  // namespace tv::test
