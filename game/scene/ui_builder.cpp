/*
 * Builds UI objects for the scene's screens from a name, a parent and layout values. MakeRect
 * places a fixed-size rectangle by its centre, and MakeImage, MakeText and MakeButton start from
 * it and add their graphics. Images and text ignore raycasts, so decoration laid over a button
 * does not take its clicks; MakeButton turns raycasts on for its own background. The parent must
 * exist before its children are made.
 */
#include "game/scene/ui_builder.h"

namespace scene::ui {

tv::GameObject* MakeCanvas(const std::string& name, int sortingOrder, tv::Transform* parent) {
  tv::GameObject* go = tv::CreateUIObject(name, parent);
  auto* canvas = go->AddComponent<tv::Canvas>();
  canvas->sortingOrder = sortingOrder;
  canvas->uiScaleMode = tv::Canvas::ScaleMode::ScaleWithScreenSize;
  canvas->referenceResolution = tv::Vec2(1080, 1920);
  // The whole 1080 × 1920 layout stays on screen at any shape; a wider or taller screen adds room
  // around it instead of pushing the screen's rows into one another.
  canvas->screenMatchMode = tv::Canvas::ScreenMatchMode::Expand;
  return go;
}

tv::GameObject* MakeFill(const std::string& name, tv::Transform* parent, tv::Color color, bool raycastTarget) {
  tv::GameObject* go = tv::CreateUIObject(name, parent);
  go->GetComponent<tv::RectTransform>()->Stretch();
  // An Image is added when there is something to draw or when input has to be caught. Alpha 0 with
  // raycastTarget true gives an invisible blocker; alpha 0 without it gives a bare container.
  if (color.w > 0 || raycastTarget) {
    auto* img = go->AddComponent<tv::Image>();
    img->color = color;
    img->raycastTarget = raycastTarget;
  }
  return go;
}

tv::GameObject* MakeRect(const std::string& name, tv::Transform* parent, tv::Vec2 anchor, tv::Vec2 pos, tv::Vec2 size) {
  tv::GameObject* go = tv::CreateUIObject(name, parent);
  auto* rt = go->GetComponent<tv::RectTransform>();
  rt->SetAnchors(anchor);
  // With the pivot in the middle, pos locates the centre, not a corner. From kTop, pos (0, -100)
  // and size (400, 80) cover the strip from 60 to 140 units below the parent's top edge.
  rt->pivot = tv::Vec2(0.5f, 0.5f);
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return go;
}

tv::Image* MakeImage(const std::string& name, tv::Transform* parent, tv::Vec2 anchor, tv::Vec2 pos, tv::Vec2 size,
                     const std::string& sprite, tv::Color color) {
  tv::GameObject* go = MakeRect(name, parent, anchor, pos, size);
  auto* img = go->AddComponent<tv::Image>();
  img->sprite = sprite;
  img->color = color;
  img->raycastTarget = false;
  return img;
}

tv::Text* MakeText(const std::string& name, tv::Transform* parent, tv::Vec2 anchor, tv::Vec2 pos, tv::Vec2 size,
                   const std::string& text, int fontSize, tv::Color color, bool bold) {
  tv::GameObject* go = MakeRect(name, parent, anchor, pos, size);
  auto* t = go->AddComponent<tv::Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  t->bold = bold;
  t->outline = true;
  t->raycastTarget = false;
  return t;
}

tv::Button* MakeButton(const std::string& name, tv::Transform* parent, tv::Vec2 anchor, tv::Vec2 pos, tv::Vec2 size,
                       const std::string& label, tv::Color color, std::function<void()> onClick,
                       const std::string& sprite, int fontSize) {
  tv::GameObject* go = MakeRect(name, parent, anchor, pos, size);
  auto* img = go->AddComponent<tv::Image>();
  img->sprite = sprite;
  img->color = color;
  img->raycastTarget = true;
  auto* button = go->AddComponent<tv::Button>();
  button->targetGraphic = img;
  // An empty function is not registered, because calling an empty std::function throws.
  if (onClick) button->onClick.Add(std::move(onClick));
  tv::Text* text = MakeText(name + "Label", go->transform(), kCenter, tv::Vec2(0), size, label, fontSize,
                            tv::Colors::White, true);
  // Keeps the label at child 0, where callers may look it up.
  text->transform()->SetSiblingIndex(0);
  return button;
}

}  // namespace scene::ui
