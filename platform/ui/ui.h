#pragma once
// The UI module: pointer routing to controls, hit queries, and the draw list the front-end paints.
//
// Order on screen: root canvases by sortingOrder (ties: the one created later on top); inside a
// canvas, hierarchy order, depth first, so later siblings and children draw over earlier ones.
//
// Pointer routing (at the engine's input phase, from Input::FrameEvents()):
//   - a hit is the top-most drawn graphic with raycastTarget under the point, skipping graphics
//     below a canvas group that does not block raycasts or is not interactable;
//   - the hit's control is the nearest Selectable at or above the hit graphic (so a button's own
//     label or icon passes the tap to it); a hit with no control above it blocks what lies beneath;
//   - a press on a control and a release over the same control is a click (Selectable::Press);
//     releasing elsewhere clicks nothing. The control shows pressed while the pointer is held on it.

#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace tv {

// One graphic to draw, with everything the front-end needs. Views and pointers stay valid until the
// graphic changes or is destroyed: draw the list in the frame it was collected.
struct UIDrawItem {
  Graphic::Kind kind = Graphic::Kind::Image;
  const Graphic* graphic = nullptr;
  Rect rect;           // screen bounding box, pixels
  Vec2 corners[4]{};   // bottom-left, top-left, top-right, bottom-right, pixels
  float rotation = 0;  // degrees, counter-clockwise on screen
  float scale = 1;     // pixels per reference unit along the rectangle's x axis (font sizing)
  Color color{1};      // graphic colour × control tint × canvas-group alpha
  int sortingOrder = 0;
  bool pressed = false;  // the graphic is the target of a control held under the pointer
  // The graphic belongs to a control (it is the control's object or lies under it): `held` while
  // that control is held under the pointer (its label and icon sink with it, towards `heldCentre`,
  // the control's centre on screen); `disabled` while it cannot be used, for its face and its direct
  // children (its label, its icon), not for what lies deeper.
  bool control = false;  // the graphic is a control's target graphic (a button's face)
  bool held = false;
  bool disabled = false;
  Vec2 heldCentre{0};

  // Image
  std::string_view sprite;
  Image::Type imageType = Image::Type::Simple;
  Image::FillMethod fillMethod = Image::FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  float fillAmount = 1;
  bool preserveAspect = false;
  // RawImage
  std::string_view texture;
  Rect uvRect{0, 0, 1, 1};
  // Text
  std::string_view text;
  float fontSize = 0;  // pixels
  Text::Anchor alignment = Text::Anchor::MiddleCenter;
  bool bold = false;
  bool outline = false;
  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 0;  // pixels
};

class UIModule final : public EngineModule {
 public:
  UIModule();
  void OnInput() override;
  void OnTweens(float deltaTime, float unscaledDeltaTime) override;
  void OnSceneUnloaded() override;

  Selectable* pressedControl() const { return pressed_.get(); }
  // Forgets a press held on this control (it was disabled or deactivated).
  void Release(const Selectable* s);

  // Hit queries (see the banner). Scratch buffers are reused, so these allocate nothing once warm.
  Graphic* RaycastTop(Vec2 screenPos);
  Selectable* SelectableAt(Vec2 screenPos);
  void CollectDrawList(std::vector<UIDrawItem>& out);
  // Lays every canvas out and writes positions into the Transforms.
  void UpdateLayout();
  // Every live button of the scene, active or not (templates aside), in the order the engine lists
  // its components, the order FindObjectsOfType walks them. Kept while the state epoch holds (it
  // moves whenever a component joins the list or anything is marked for destruction), so a lookup
  // by name reads a few dozen buttons instead of walking every component.
  const std::vector<Button*>& Buttons();

 private:
  void PointerDown(Vec2 p);
  void PointerMove(Vec2 p);
  void PointerUp(Vec2 p);
  struct Groups {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
  };
  void GatherCanvases();
  template <bool kApply, class F>
  void Walk(F&& visit);
  template <bool kApply, class F>
  void Visit(GameObject* go, const RectTransform::Frame& parent, Groups groups, bool underCanvas,
             int sortingOrder, F& visit);

  Ref<Selectable> pressed_;
  std::vector<Canvas*> canvases_;
  std::vector<Graphic*> graphics_;
  std::vector<Selectable*> selectables_;
  std::vector<Button*> buttons_;
  uint64_t buttonsEpoch_ = 0;  // the state epoch buttons_ was gathered at; 0: never
};

class UI {
 public:
  // The running engine's UI module.
  static UIModule& Module();

  // Any raycast target under the point (the slide input ignores presses that start on UI).
  static bool IsPointerOverUI(Vec2 screenPos);
  // At the current pointer position.
  static bool IsPointerOverUI();
  // The button a tap at the point would click, or none (also none when it is not interactable).
  static Button* ButtonAt(Vec2 screenPos);
  // The control (button or toggle) a tap would reach, interactable or not; none when blocked.
  static Selectable* SelectableAt(Vec2 screenPos);
  // First button whose object has the name: active ones first, then inactive if asked; within each,
  // in component creation order. Names are read at the call, so a renamed object is found by its
  // new name.
  static Button* FindButton(std::string_view name, bool includeInactive = false);
  // Every visible graphic in draw order.
  static void CollectDrawList(std::vector<UIDrawItem>& out);
  static void UpdateLayout();
  // A tap (down and up) at a screen point, fed through tv::Input: the press lands in the next frame
  // and the release, which clicks, in the frame after.
  static void QueueTap(Vec2 screenPos);
};

}  // namespace tv
