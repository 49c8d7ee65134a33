/*
 * Works out how large the UI is on the current screen and what the canvas groups above an object
 * allow. Each canvas enters a process-wide list when constructed and leaves it when destroyed.
 * Scale and size are derived afresh from the screen on each call, and group queries climb from the
 * object through its parents.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/input.h"

namespace tv {
namespace {
uint64_t g_canvasOrder = 0;
std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> all = [] {
    std::vector<Canvas*> v;
    v.reserve(32);
    return v;
  }();
  return all;
}
}  // namespace

const std::vector<Canvas*>& Canvas::All() { return Registry(); }

Canvas::Canvas() : creationOrder_(++g_canvasOrder) { Registry().push_back(this); }
Canvas::~Canvas() { std::erase(Registry(), this); }
// A copy is a canvas in its own right, with its own list entry and a new creation number. The
// settings are copied by hand, so a new field has to be added here too.
Canvas::Canvas(const Canvas& o) : Behaviour<Canvas>(o), creationOrder_(++g_canvasOrder) {
  Registry().push_back(this);
  renderMode = o.renderMode;
  uiScaleMode = o.uiScaleMode;
  sortingOrder = o.sortingOrder;
  referenceResolution = o.referenceResolution;
  screenMatchMode = o.screenMatchMode;
  matchWidthOrHeight = o.matchWidthOrHeight;
  scaleFactor = o.scaleFactor;
}

float Canvas::ScaleFactorFor(int w, int h) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
  // Keeps zero and negative sizes away from the divisions and logarithms below.
  if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
  // With a 1080 × 1920 reference, a 2160 × 1920 screen gives rw 2 and rh 1: Expand picks 1, Shrink
  // 2, and a match of 0.5 gives 2^0.5, about 1.41.
  const float rw = float(w) / referenceResolution.x, rh = float(h) / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand: return std::min(rw, rh);
    case ScreenMatchMode::Shrink: return std::max(rw, rh);
    case ScreenMatchMode::MatchWidthOrHeight: break;
  }
  // Blend in log space, so a screen twice as wide and half as tall at match 0.5 scales by 1.
  return std::exp2(LerpUnclamped(std::log2(rw), std::log2(rh), Clamp01(matchWidthOrHeight)));
}

float Canvas::ScaleFactor() const { return ScaleFactorFor(Screen::width(), Screen::height()); }

Vec2 Canvas::size() const {
  const float s = ScaleFactor();
  return Vec2(float(Screen::width()), float(Screen::height())) / s;
}

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform()->parent(); t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

namespace {
// Calls fn(group) for the enabled groups at and above go, nearest first, until one ignores its
// parents or fn returns false.
template <class F>
void ForGroups(const GameObject* go, F&& fn) {
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    const CanvasGroup* g = t->gameObject()->GetComponent<CanvasGroup>();
    if (!g || !g->enabled()) continue;
    if (!fn(*g) || g->ignoreParentGroups) return;
  }
}
}  // namespace

float CanvasGroup::AlphaOf(const GameObject* go) {
  float a = 1;
  ForGroups(go, [&](const CanvasGroup& g) {
    a *= g.alpha;
    return true;
  });
  return a;
}

bool CanvasGroup::InteractableOf(const GameObject* go) {
  bool on = true;
  // The assigned value is also the return value, so the first group that says false ends the walk;
  // no group further up could turn it back on.
  ForGroups(go, [&](const CanvasGroup& g) { return on = g.interactable; });
  return on;
}

bool CanvasGroup::BlocksRaycastsOf(const GameObject* go) {
  bool on = true;
  ForGroups(go, [&](const CanvasGroup& g) { return on = g.blocksRaycasts; });
  return on;
}

}  // namespace tv
