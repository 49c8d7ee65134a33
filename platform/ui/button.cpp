/*
 * Turns a completed tap into a control's action: Press checks that the control can be used, counts
 * the tap and calls the subclass's OnClick, which for a toggle leads back into SetIsOn.
 */
#include "platform/ui/button.h"

#include <atomic>

#include "platform/engine/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"

namespace tv {
namespace {
std::atomic<uint64_t> g_tapsTaken{0};
}  // namespace

uint64_t Selectable::TapsTaken() { return g_tapsTaken.load(); }

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && CanvasGroup::InteractableOf(gameObject());
}

Color Selectable::CurrentTint() const {
  if (!IsInteractable()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

bool Selectable::Press() {
  if (!IsInteractable()) return false;
  g_tapsTaken.fetch_add(1);
  OnClick();
  return true;
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
  pressed_ = false;
  if (Engine* e = Engine::Current())
    if (UIModule* ui = e->FindModule<UIModule>()) ui->Release(this);
}

void Toggle::SetIsOn(bool on, bool notify) {
  // Runs ahead of the equality check, so setting the state it already has still brings the check
  // mark back in line, without raising the event.
  if (Graphic* g = graphic.get()) g->SetEnabled(on);
  if (on == isOn_) return;
  isOn_ = on;
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::Awake() {
  Selectable::Awake();
  if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

}  // namespace tv
