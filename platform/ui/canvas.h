#pragma once
// Canvases and canvas groups.
//
// A Canvas is the root of a screen-space overlay: its rectangle covers the screen and its scale
// factor maps reference units to pixels. With ScaleWithScreenSize, a screen equal to
// referenceResolution has scale 1; otherwise, by screenMatchMode, the scale blends the width ratio
// and the height ratio logarithmically by matchWidthOrHeight (0 = match width, 1 = match height),
// takes the smaller ratio (Expand: the whole reference area is on screen, the canvas grows along
// the other axis) or the larger (Shrink: the canvas is cut along the other axis). Canvases draw and take
// taps in order of sortingOrder (higher on top), ties broken by creation order (later on top).
// A Canvas nested under another canvas's rectangle is laid out as a plain rectangle of its parent
// and draws within its root canvas.
//
// A CanvasGroup acts on its object and everything below: alphas multiply down the hierarchy,
// interactable and blocksRaycasts are ANDed, and ignoreParentGroups stops the walk at that group.

#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/ui/unit_value.h"

namespace tv {

class Canvas final : public Behaviour<Canvas> {
 public:
  enum class RenderMode { ScreenSpaceOverlay };
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  int sortingOrder = 0;
  Vec2 referenceResolution{1080, 1920};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;  // 0..1, used by MatchWidthOrHeight
  float scaleFactor = 1;         // used by ConstantPixelSize

  // Pixels per reference unit for the current screen size.
  float ScaleFactor() const;
  float ScaleFactorFor(int screenWidth, int screenHeight) const;
  // The canvas rectangle in reference units (the screen divided by the scale factor).
  Vec2 size() const;
  // Whether this canvas is the root of its overlay (no canvas above it).
  bool isRootCanvas() const;
  // Order among root canvases at creation (ties in sortingOrder draw in this order).
  uint64_t creationOrder() const { return creationOrder_; }

  Canvas();
  Canvas(const Canvas& o);
  ~Canvas() override;
  // Every Canvas alive (templates included), in creation order.
  static const std::vector<Canvas*>& All();

 private:
  uint64_t creationOrder_;
};

class CanvasGroup final : public Behaviour<CanvasGroup> {
 public:
  Unit01 alpha{1.0f};
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // Effective values for an object: the product / AND of the enabled groups at and above it.
  static float AlphaOf(const GameObject* go);
  static bool InteractableOf(const GameObject* go);
  static bool BlocksRaycastsOf(const GameObject* go);
};

}  // namespace tv
