#pragma once
// Layout of UI objects: a RectTransform places its object's rectangle inside its parent's by anchors
// (fractions of the parent rectangle), a pivot (a fraction of its own), an anchored position and a
// size delta. The object's Transform still exists: its local rotation (about z) and local scale apply
// to the rectangle, and layout keeps its local position at the pivot, in the parent's units, so
// Transform::position() of a UI object reads screen pixels. Moving the Transform directly (a tween, a
// SetPosition) is taken over into anchoredPosition at the next layout.
//
// Screen space: pixels, origin bottom-left, y up (as tv::Input reports the pointer).

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace tv {

class Canvas;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  // Edges inclusive at the minimum, exclusive at the maximum, so abutting rectangles never both hit.
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  bool operator==(const Rect&) const = default;
};

// A 2D affine map (column-major 3x3) from a rectangle's local space to screen pixels.
using Mat3 = glm::mat3;

class RectTransform final : public Behaviour<RectTransform> {
 public:
  enum class Axis { Horizontal, Vertical };

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  // The object's Transform scale (x, y): scales the rectangle about its pivot.
  Vec2 localScale() const;
  void SetLocalScale(Vec2 s);

  // Anchors in one call; the anchored position and size delta are kept.
  void SetAnchors(Vec2 min, Vec2 max);
  void SetAnchors(Vec2 both) { SetAnchors(both, both); }
  // Fill the parent rectangle, inset by `inset` units on every side.
  void Stretch(float inset = 0);
  // Set the rectangle's width or height in the parent's units, whatever the anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The rectangle in its own space: the pivot at the origin (Unity's `rect`).
  Rect rect() const;
  // Local-to-screen map (canvas scale, parents, own rotation and scale).
  Mat3 LocalToScreen() const;
  // Bounding box of the rectangle on screen, in pixels.
  Rect GetScreenRect() const;
  // Corners on screen: bottom-left, top-left, top-right, bottom-right.
  void GetScreenCorners(Vec2 out[4]) const;
  // Whether a screen point lies inside the (possibly rotated) rectangle.
  bool ContainsScreenPoint(Vec2 screenPoint) const;
  // The canvas this rectangle is laid out on (the nearest Canvas at or above it), or none.
  Canvas* canvas() const;

  // Writes the layout into the Transform now (the UI module also does it every frame).
  void ApplyLayout();

  // ---- layout internals, used by the UI module ----
  // A space and a rectangle in it: an object's local space (origin at its pivot) and its rect.
  struct Frame {
    Mat3 toScreen{1.0f};
    Rect rect;
  };
  // This rectangle laid out inside its parent's frame (pure: nothing is written).
  Frame Layout(const Frame& parent) const;
  // The same, and the result written into the Transform (and a direct Transform move taken over).
  Frame ApplyLayout(const Frame& parent);
  // The frame of the space an object's rectangle lives in (its parent's, or the screen's).
  static Frame ParentFrameOf(const GameObject* go);
  // The frame of any object: a root canvas, a rect transform, or a plain object under one.
  static Frame FrameOf(const GameObject* go);
  // One step of layout: the frame of `go` given its parent's frame. `underCanvas` marks objects
  // already known to lie below a root canvas (a Canvas there is nested, not a root).
  static Frame NodeFrame(const GameObject* go, const Frame& parent, bool underCanvas);
  static Frame NodeFrameApply(GameObject* go, const Frame& parent, bool underCanvas);
  static Frame ScreenFrame();

 private:
  Vec2 appliedLocal_{0, 0};
  bool synced_ = false;  // appliedLocal_ holds what layout last wrote into the Transform
};

// A new UI object with a RectTransform, under `parent` (a canvas or another UI object).
GameObject* CreateUIObject(std::string name, Transform* parent = nullptr);

}  // namespace tv
