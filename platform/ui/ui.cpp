/*
 * Answers layout, hit queries, pointer routing and the draw list from one depth-first traversal of
 * the active root canvases. GatherCanvases fixes the canvas order, Visit carries the parent frame
 * and canvas-group state downwards, and each caller passes a visitor that sees one object at a
 * time. Layout and draw collection use the applying form of the walk, which writes Transforms; the
 * hit query uses the pure form. Between a pointer down and its up, pressed_ remembers the control
 * involved. The scratch vectors are members refilled at each use, so a visitor must not start
 * another walk.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/input.h"

namespace tv {
namespace {

const bool g_registered =
    RegisterModuleFactory(module_order::kUi, "ui", [](Engine& e) { e.AddModule<UIModule>(); });

// The third component of 1 lets the map's translation take effect: a pure shift by (10, 20) takes
// (1, 2) to (11, 22).
Vec2 Apply(const Mat3& m, Vec2 p) { return Vec2(m * Vec3(p, 1.0f)); }

// The point is taken back into local space, so a rotated rectangle is tested exactly rather than
// by its bounding box. A zero scale on either axis makes the map impossible to invert, and such a
// rectangle is never hit.
bool FrameContains(const RectTransform::Frame& f, Vec2 p) {
  if (std::abs(glm::determinant(f.toScreen)) < 1e-12f) return false;
  return f.rect.Contains(Apply(glm::inverse(f.toScreen), p));
}

}  // namespace

// Naming g_registered only marks the constant as used; its initialiser has already done the
// registering.
UIModule::UIModule() {
  (void)g_registered;
  canvases_.reserve(32);
  graphics_.reserve(8);
  selectables_.reserve(8);
}

// ---- the walk over every drawn UI object ----

void UIModule::GatherCanvases() {
  canvases_.clear();
  for (Canvas* c : Canvas::All()) {
    GameObject* go = c->gameObject();
    // A torn-down canvas stays in memory until the engine compacts; its handle already reads none.
    if (!go || !Object::Resolve(c->handle()) || c->pendingDestroy()) continue;
    // A nested canvas is left out because the walk reaches it through its root; listing it too
    // would visit its subtree twice.
    if (go->isTemplate() || !c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
    canvases_.push_back(c);
  }
  // creationOrder is unique, so this order is total and the same on every run.
  std::sort(canvases_.begin(), canvases_.end(), [](const Canvas* a, const Canvas* b) {
    // Orders 0, 5, 0 created as 1, 2, 3 sort to 1, 3, 2.
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->creationOrder() < b->creationOrder();
  });
}

// An object is visited before its children, and an inactive one cuts off its whole subtree. Groups
// is passed by value, so what one branch multiplies in never leaks to its siblings.
template <bool kApply, class F>
void UIModule::Visit(GameObject* go, const RectTransform::Frame& parent, Groups groups, bool underCanvas,
                     int sortingOrder, F& visit) {
  if (!go->activeSelf()) return;
  const RectTransform::Frame frame = kApply ? RectTransform::NodeFrameApply(go, parent, underCanvas)
                                            : RectTransform::NodeFrame(go, parent, underCanvas);
  if (const CanvasGroup* g = go->GetComponent<CanvasGroup>(); g && g->enabled()) {
    // The reset must come before the group's own values are applied. Under a parent alpha of 0.5,
    // a group of 0.8 normally gives 0.4, but 0.8 when it ignores its parents.
    if (g->ignoreParentGroups) groups = Groups{};
    groups.alpha *= g->alpha;
    groups.interactable = groups.interactable && g->interactable;
    groups.blocksRaycasts = groups.blocksRaycasts && g->blocksRaycasts;
  }
  visit(go, frame, groups, sortingOrder);
  const auto& children = go->transform()->children();
  for (size_t i = 0; i < children.size(); ++i)
    Visit<kApply>(children[i]->gameObject(), frame, groups, true, sortingOrder, visit);
}

template <bool kApply, class F>
void UIModule::Walk(F&& visit) {
  GatherCanvases();
  for (Canvas* c : canvases_) {
    GameObject* go = c->gameObject();
    Groups groups;
    // Groups above the canvas are not visited by the walk, so their combined state is the starting
    // value. It is read from the parent because Visit applies the canvas's own group; starting at
    // the canvas would count an alpha of 0.5 twice.
    if (Transform* p = go->transform()->parent()) {
      groups.alpha = CanvasGroup::AlphaOf(p->gameObject());
      groups.interactable = CanvasGroup::InteractableOf(p->gameObject());
      groups.blocksRaycasts = CanvasGroup::BlocksRaycastsOf(p->gameObject());
    }
    Visit<kApply>(go, RectTransform::ScreenFrame(), groups, false, c->sortingOrder, visit);
  }
}

void UIModule::UpdateLayout() {
  // The visitor is empty because the work is the Transform writing that the applying walk does on
  // its way.
  Walk<true>([](GameObject*, const RectTransform::Frame&, const Groups&, int) {});
}

// ---- hits ----

Graphic* UIModule::RaycastTop(Vec2 p) {
  Graphic* top = nullptr;
  Walk<false>([&](GameObject* go, const RectTransform::Frame& f, const Groups& groups, int) {
    // This skips one object, not its subtree: a group further down with ignoreParentGroups can let
    // hits through again. Alpha is not consulted, so a fully transparent target still counts.
    if (!groups.blocksRaycasts || !groups.interactable) return;
    graphics_.clear();
    go->GetComponents<Graphic>(graphics_);
    for (Graphic* g : graphics_) {
      if (!g->enabled() || !g->raycastTarget) continue;
      if (FrameContains(f, p)) top = g;  // later in the walk draws on top
    }
  });
  return top;
}

Selectable* UIModule::SelectableAt(Vec2 p) {
  Graphic* hit = RaycastTop(p);
  if (!hit) return nullptr;
  // The tap goes to the nearest enabled control at or above the graphic, within its canvas.
  for (Transform* t = hit->transform(); t; t = t->parent()) {
    GameObject* go = t->gameObject();
    selectables_.clear();
    go->GetComponents<Selectable>(selectables_);
    for (Selectable* s : selectables_)
      if (s->enabled()) return s;
    // Tested after the canvas object's own controls, so a control on the root canvas itself can
    // still be found.
    if (const Canvas* c = go->GetComponent<Canvas>(); c && c->isRootCanvas()) break;
  }
  return nullptr;
}

// ---- pointer routing ----

void UIModule::OnInput() {
  const auto& events = Input::FrameEvents();
  if (events.empty()) return;
  // Run once before the batch, so Transforms moved directly are taken over into anchoredPosition
  // before a hit is tested.
  UpdateLayout();
  // An index with size() read on each pass stays valid if the list grows during the loop;
  // iterators might not.
  for (size_t i = 0; i < events.size(); ++i) {
    const Input::PointerEvent e = events[i];  // a click handler may queue more input
    switch (e.kind) {
      case Input::PointerEvent::Down: PointerDown(e.pos); break;
      case Input::PointerEvent::Move: PointerMove(e.pos); break;
      case Input::PointerEvent::Up: PointerUp(e.pos); break;
    }
  }
}

void UIModule::OnTweens(float, float) { UpdateLayout(); }

// Without this, a release after the unload could still be matched to a control pressed before it.
void UIModule::OnSceneUnloaded() { pressed_.Reset(); }

const std::vector<Button*>& UIModule::Buttons() {
  // The list is rebuilt only when the epoch has moved. Callers get a reference to the shared
  // vector, so a later call may change what they hold.
  if (buttonsEpoch_ != GameObject::StateEpoch()) {
    buttons_.clear();
    ForEachLiveComponent(
        [this](Component* c) {
          if (auto* b = detail::ComponentCast<Button>(c)) buttons_.push_back(b);
        },
        true);
    buttonsEpoch_ = GameObject::StateEpoch();
  }
  return buttons_;
}

void UIModule::Release(const Selectable* s) {
  // A press held on a different control is left alone.
  if (pressed_.get() == s) pressed_.Reset();
}

void UIModule::PointerDown(Vec2 p) {
  // A second down without an up in between clears the earlier control's pressed look, so it cannot
  // stay stuck.
  if (Selectable* old = pressed_.get()) old->SetPressed(false);
  pressed_.Reset();
  Selectable* s = SelectableAt(p);
  if (s && s->IsInteractable()) {
    pressed_ = s;
    s->SetPressed(true);
  }
}

void UIModule::PointerMove(Vec2 p) {
  // Sliding off only changes the look; pressed_ is kept, so sliding back and releasing still
  // clicks.
  if (Selectable* s = pressed_.get()) s->SetPressed(SelectableAt(p) == s);
}

void UIModule::PointerUp(Vec2 p) {
  Selectable* s = pressed_.get();
  // Cleared before Press runs, so click handlers find no press in progress. Press comes last and
  // the control is not touched after it.
  pressed_.Reset();
  if (!s) return;
  s->SetPressed(false);
  if (SelectableAt(p) == s) s->Press();
}

// ---- drawing ----

void UIModule::CollectDrawList(std::vector<UIDrawItem>& out) {
  out.clear();
  Walk<true>([&](GameObject* go, const RectTransform::Frame& f, const Groups& groups, int sortingOrder) {
    graphics_.clear();
    go->GetComponents<Graphic>(graphics_);
    for (const Graphic* g : graphics_) {
      if (!g->enabled()) continue;
      Color tint{1};
      bool pressed = false, control = false;
      const Selectable* owner = nullptr;  // the nearest control at or above the graphic
      // The climb goes on past the nearest control until one names this graphic as its target. A
      // button's label thus gets the button as owner, but keeps a neutral tint when the button
      // targets its background image.
      for (Transform* t = go->transform(); t; t = t->parent()) {
        const Selectable* s = t->gameObject()->GetComponent<Selectable>();
        if (s && !owner) owner = s;
        if (s && s->targetGraphic == g) {
          tint = s->CurrentTint();
          pressed = s->pressed();
          control = true;
          break;
        }
      }
      Color color = g->color * tint;
      color.w *= groups.alpha;
      // Colour, tint and group alpha multiply, so 0.5 with a group of 0.5 gives 0.25; a graphic
      // that ends at zero adds no item.
      if (color.w <= 0) continue;

      UIDrawItem& item = out.emplace_back();
      item.kind = g->kind();
      item.graphic = g;
      const Rect& r = f.rect;
      item.corners[0] = Apply(f.toScreen, {r.xMin(), r.yMin()});
      item.corners[1] = Apply(f.toScreen, {r.xMin(), r.yMax()});
      item.corners[2] = Apply(f.toScreen, {r.xMax(), r.yMax()});
      item.corners[3] = Apply(f.toScreen, {r.xMax(), r.yMin()});
      // The corners keep the rotation while the rect only bounds them: a 100 by 100 square turned
      // 45 degrees gives a box about 141 wide.
      Vec2 lo = glm::min(glm::min(item.corners[0], item.corners[1]), glm::min(item.corners[2], item.corners[3]));
      Vec2 hi = glm::max(glm::max(item.corners[0], item.corners[1]), glm::max(item.corners[2], item.corners[3]));
      item.rect = Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
      // The first column is where one local x unit lands on screen. A column of (0, 2) gives a
      // rotation of 90 degrees and a scale of 2.
      const Vec2 xAxis(f.toScreen[0]);
      item.rotation = std::atan2(xAxis.y, xAxis.x) * kRad2Deg;
      item.scale = glm::length(xAxis);
      item.color = color;
      item.sortingOrder = sortingOrder;
      item.pressed = pressed;
      item.control = control;
      if (owner) {
        item.held = owner->pressed();
        // The face and the control's own label grey out; what sits deeper (a prize shown in an
        // opened box) keeps its colours.
        const Transform* up = go->transform()->parent();
        item.disabled = !owner->IsInteractable() &&
                        (control || go == owner->gameObject() || (up && up->gameObject() == owner->gameObject()));
        if (item.held) {
          const RectTransform::Frame of = RectTransform::FrameOf(owner->gameObject());
          item.heldCentre = Apply(of.toScreen, of.rect.center());
        }
      }
      switch (g->kind()) {
        case Graphic::Kind::Image: {
          const auto* img = static_cast<const Image*>(g);
          item.sprite = img->sprite;
          item.imageType = img->type;
          item.fillMethod = img->fillMethod;
          item.fillOrigin = img->fillOrigin;
          item.fillClockwise = img->fillClockwise;
          // Other image types report a full amount, so a leftover fillAmount cannot crop them.
          item.fillAmount = img->type == Image::Type::Filled ? float(img->fillAmount) : 1.0f;
          item.preserveAspect = img->preserveAspect;
          break;
        }
        case Graphic::Kind::RawImage: {
          const auto* raw = static_cast<const RawImage*>(g);
          item.texture = raw->texture;
          item.uvRect = raw->uvRect;
          break;
        }
        case Graphic::Kind::Text: {
          const auto* text = static_cast<const Text*>(g);
          item.text = text->text;
          // A size of 24 at a scale of 1.5 becomes 36 pixels.
          item.fontSize = float(text->fontSize) * item.scale;
          item.alignment = text->alignment;
          item.bold = text->bold;
          item.outline = text->outline;
          item.outlineColor = text->outlineColor;
          // The text's final alpha is multiplied in, so the outline fades together with the
          // letters.
          item.outlineColor.w *= color.w;
          item.outlineWidth = text->outlineWidth * item.scale;
          break;
        }
      }
    }
  });
}

// ---- static facade ----

UIModule& UI::Module() {
  UIModule* m = Engine::Get().FindModule<UIModule>();
  if (!m) throw std::logic_error("the UI module is not registered with this engine");
  return *m;
}

bool UI::IsPointerOverUI(Vec2 p) { return Module().RaycastTop(p) != nullptr; }
bool UI::IsPointerOverUI() { return IsPointerOverUI(Input::mousePosition()); }

Selectable* UI::SelectableAt(Vec2 p) { return Module().SelectableAt(p); }

Button* UI::ButtonAt(Vec2 p) {
  Selectable* s = Module().SelectableAt(p);
  // The cast yields null for a null pointer and for a control that is not a button, so both end as
  // no button.
  auto* b = dynamic_cast<Button*>(s);
  return b && b->IsInteractable() ? b : nullptr;
}

Button* UI::FindButton(std::string_view name, bool includeInactive) {
  // Looks the module up directly because Module() throws when there is none; here the search falls
  // back to walking the scene.
  UIModule* m = Engine::Get().FindModule<UIModule>();
  if (!m) {
    for (Button* b : FindObjectsOfType<Button>(false))
      if (b->gameObject()->name == name) return b;
    if (includeInactive)
      for (Button* b : FindObjectsOfType<Button>(true))
        if (b->gameObject()->name == name) return b;
    return nullptr;
  }
  // The live list filtered by activeInHierarchy is exactly what the active-only walk yields.
  const std::vector<Button*>& all = m->Buttons();
  // Two passes let an active button win over an inactive one of the same name listed earlier.
  for (Button* b : all)
    if (b->gameObject()->activeInHierarchy() && b->gameObject()->name == name) return b;
  if (includeInactive)
    for (Button* b : all)
      if (b->gameObject()->name == name) return b;
  return nullptr;
}

void UI::CollectDrawList(std::vector<UIDrawItem>& out) { Module().CollectDrawList(out); }
void UI::UpdateLayout() { Module().UpdateLayout(); }

void UI::QueueTap(Vec2 p) {
  // The down must be queued first, since PointerUp acts only on a control that PointerDown stored.
  Input::QueuePointerDown(p);
  Input::QueuePointerUp(p);
}

}  // namespace tv
