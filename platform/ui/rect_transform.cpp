/*
 * Computes where UI objects land on screen. A Frame pairs a rectangle in the object's own units
 * with a matrix to screen pixels, and each child's frame is built from its parent's, starting at a
 * root canvas or, without one, at the bare screen. The const queries climb the parents and compute
 * frames without changing anything. The Apply variants also write positions back to the Transforms
 * and remember them, which is how a later layout notices that an object was moved from outside.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/engine/input.h"
#include "platform/ui/canvas.h"

namespace tv {
namespace {

Mat3 Translate(Vec2 t) {
  // Matrices are indexed by column, so the third column holds the offset.
  Mat3 m(1.0f);
  m[2] = Vec3(t, 1.0f);
  return m;
}
Mat3 RotateScale(float radians, Vec2 s) {
  const float c = std::cos(radians), si = std::sin(radians);
  Mat3 m(1.0f);
  m[0] = Vec3(c * s.x, si * s.x, 0);
  m[1] = Vec3(-si * s.y, c * s.y, 0);
  return m;
}
Vec2 Apply(const Mat3& m, Vec2 p) { return Vec2(m * Vec3(p, 1.0f)); }

// Angle of the local x axis about z, from any rotation (UI objects normally turn about z only).
float ZAngle(const Quat& q) {
  Vec3 x = q * Vec3(1, 0, 0);
  // An x axis turned to point along z has no direction left in the screen plane, so the angle
  // falls back to 0.
  if (std::abs(x.x) < 1e-7f && std::abs(x.y) < 1e-7f) return 0;
  return std::atan2(x.y, x.x);
}

Mat3 LocalMatrix(const Transform* t, Vec2 position) {
  Vec3 s = t->localScale();
  return Translate(position) * RotateScale(ZAngle(t->localRotation()), Vec2(s.x, s.y));
}

RectTransform::Frame CanvasFrame(const Canvas* c) {
  const float s = c->ScaleFactor();
  const Vec2 size = c->size();
  RectTransform::Frame f;
  // The canvas origin is the screen centre. At scale 2 on a 2160 × 3840 screen the rectangle is
  // 1080 × 1920, and its corner (540, 960) maps to 540 × 2 + 1080 = 2160 and 960 × 2 + 1920 =
  // 3840, the screen's far corner.
  f.toScreen = Translate(Vec2(float(Screen::width()), float(Screen::height())) * 0.5f) * RotateScale(0, Vec2(s));
  f.rect = Rect{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
  return f;
}

const Canvas* RootCanvasAt(const GameObject* go, bool underCanvas) {
  // Callers that already know the object is not a root pass true and skip the search up the
  // parents.
  if (underCanvas) return nullptr;
  const Canvas* c = go->GetComponent<Canvas>();
  return c && c->isRootCanvas() ? c : nullptr;
}

// A plain object (no rect transform) spans its parent's rectangle, offset by its Transform.
RectTransform::Frame PlainFrame(const GameObject* go, const RectTransform::Frame& parent) {
  const Transform* t = go->transform();
  const Vec3 lp = t->localPosition();
  RectTransform::Frame f;
  f.toScreen = parent.toScreen * LocalMatrix(t, Vec2(lp.x, lp.y));
  f.rect = parent.rect;
  // The matrix shifts the origin by lp, so the rectangle is shifted back by as much; with no turn
  // or scale it covers the parent's area exactly.
  f.rect.x -= lp.x;
  f.rect.y -= lp.y;
  return f;
}

}  // namespace

Vec2 RectTransform::localScale() const {
  Vec3 s = transform()->localScale();
  return {s.x, s.y};
}
void RectTransform::SetLocalScale(Vec2 s) {
  Vec3 cur = transform()->localScale();
  transform()->SetLocalScale(Vec3(s.x, s.y, cur.z));
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  anchorMin = min;
  anchorMax = max;
}

void RectTransform::Stretch(float inset) {
  anchorMin = Vec2(0);
  anchorMax = Vec2(1);
  anchoredPosition = Vec2(0);
  // Anchors on the parent's corners make sizeDelta a difference from the parent's size: in a
  // parent 1000 wide, an inset of 20 gives 960, which leaves 20 on each side when the pivot is
  // centred.
  sizeDelta = Vec2(-2 * inset);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = axis == Axis::Horizontal ? 0 : 1;
  const Vec2 parentSize = ParentFrameOf(gameObject()).rect.size();
  // Layout adds the anchor span back in. In a parent 800 wide with anchors at 0.25 and 0.75, a
  // size of 500 is stored as 500 - 400 = 100.
  sizeDelta[i] = size - (anchorMax[i] - anchorMin[i]) * parentSize[i];
}

RectTransform::Frame RectTransform::Layout(const Frame& parent) const {
  const Vec2 psize = parent.rect.size();
  const Vec2 pmin = parent.rect.min();
  const Vec2 aMin = pmin + anchorMin * psize;
  const Vec2 aMax = pmin + anchorMax * psize;
  const Vec2 size = (aMax - aMin) + sizeDelta;
  // The pivot picks the point between the anchors that anchoredPosition is measured from.
  const Vec2 anchorRef = aMin + (aMax - aMin) * pivot;

  const Vec3 lp = transform()->localPosition();
  Vec2 position = anchorRef + anchoredPosition;
  // Moved through its Transform since the last layout: that position stands.
  if (synced_ && Vec2(lp.x, lp.y) != appliedLocal_) position = Vec2(lp.x, lp.y);

  Frame f;
  f.toScreen = parent.toScreen * LocalMatrix(transform(), position);
  f.rect = Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  return f;
}

RectTransform::Frame RectTransform::ApplyLayout(const Frame& parent) {
  const Vec2 psize = parent.rect.size();
  const Vec2 pmin = parent.rect.min();
  const Vec2 aMin = pmin + anchorMin * psize;
  const Vec2 aMax = pmin + anchorMax * psize;
  const Vec2 anchorRef = aMin + (aMax - aMin) * pivot;

  Transform* t = transform();
  const Vec3 lp = t->localPosition();
  // Has to come before position is computed: a move made through the Transform is absorbed into
  // anchoredPosition, or the write below would undo it. With the reference at 100 and the object
  // moved to 130, anchoredPosition becomes 30.
  if (synced_ && Vec2(lp.x, lp.y) != appliedLocal_) anchoredPosition = Vec2(lp.x, lp.y) - anchorRef;
  const Vec2 position = anchorRef + anchoredPosition;
  if (Vec2(lp.x, lp.y) != position) t->SetLocalPosition(Vec3(position, lp.z));
  // Recorded so that the next pass can tell an outside move from its own write.
  appliedLocal_ = position;
  synced_ = true;
  return Layout(parent);
}

void RectTransform::ApplyLayout() { ApplyLayout(ParentFrameOf(gameObject())); }

RectTransform::Frame RectTransform::ScreenFrame() {
  Frame f;
  f.rect = Rect{0, 0, float(Screen::width()), float(Screen::height())};
  return f;
}

RectTransform::Frame RectTransform::NodeFrame(const GameObject* go, const Frame& parent, bool underCanvas) {
  if (const Canvas* c = RootCanvasAt(go, underCanvas)) return CanvasFrame(c);
  if (const RectTransform* rt = go->GetComponent<RectTransform>()) return rt->Layout(parent);
  return PlainFrame(go, parent);
}

RectTransform::Frame RectTransform::NodeFrameApply(GameObject* go, const Frame& parent, bool underCanvas) {
  if (const Canvas* c = RootCanvasAt(go, underCanvas)) {
    // The overlay's root sits at the screen centre with the canvas scale, so world positions of UI
    // objects are screen pixels.
    Transform* t = go->transform();
    const float s = c->ScaleFactor();
    const Vec3 centre(float(Screen::width()) * 0.5f, float(Screen::height()) * 0.5f, t->position().z);
    if (t->position() != centre) t->SetPosition(centre);
    const Vec3 scale(s, s, t->localScale().z);
    if (t->localScale() != scale) t->SetLocalScale(scale);
    return CanvasFrame(c);
  }
  if (RectTransform* rt = go->GetComponent<RectTransform>()) return rt->ApplyLayout(parent);
  return PlainFrame(go, parent);
}

RectTransform::Frame RectTransform::ParentFrameOf(const GameObject* go) {
  const Transform* p = go->transform()->parent();
  return p ? FrameOf(p->gameObject()) : ScreenFrame();
}

// Recurses with ParentFrameOf up to a root canvas or the top of the hierarchy, then builds the
// frames on the way back down. No result is kept, so each query pays for the whole chain.
RectTransform::Frame RectTransform::FrameOf(const GameObject* go) {
  if (const Canvas* c = RootCanvasAt(go, false)) return CanvasFrame(c);
  return NodeFrame(go, ParentFrameOf(go), true);
}

Rect RectTransform::rect() const { return FrameOf(gameObject()).rect; }

Mat3 RectTransform::LocalToScreen() const { return FrameOf(gameObject()).toScreen; }

void RectTransform::GetScreenCorners(Vec2 out[4]) const {
  const Frame f = FrameOf(gameObject());
  const Rect& r = f.rect;
  out[0] = Apply(f.toScreen, {r.xMin(), r.yMin()});
  out[1] = Apply(f.toScreen, {r.xMin(), r.yMax()});
  out[2] = Apply(f.toScreen, {r.xMax(), r.yMax()});
  out[3] = Apply(f.toScreen, {r.xMax(), r.yMin()});
}

Rect RectTransform::GetScreenRect() const {
  Vec2 c[4];
  GetScreenCorners(c);
  // Once the object is turned, any corner can be the outermost, so all four are compared; the box
  // is then larger than the object itself.
  Vec2 lo = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
  Vec2 hi = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
  return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::ContainsScreenPoint(Vec2 p) const {
  const Frame f = FrameOf(gameObject());
  if (std::abs(glm::determinant(f.toScreen)) < 1e-12f) return false;  // scaled to nothing
  // Tests the point in the object's own units, so a turned rectangle is matched by its real shape
  // and not by its bounding box.
  return f.rect.Contains(Apply(glm::inverse(f.toScreen), p));
}

Canvas* RectTransform::canvas() const { return GetComponentInParent<Canvas>(); }

GameObject* CreateUIObject(std::string name, Transform* parent) {
  GameObject* go = GameObject::Create(std::move(name), parent);
  go->AddComponent<RectTransform>();
  return go;
}

}  // namespace tv
