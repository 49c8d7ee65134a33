#pragma once
// Controls: Selectable is the tappable base (interactable flag, target graphic, colour tint for the
// normal, pressed and disabled looks); Button raises onClick, Toggle flips isOn.
//
// Press() does exactly what a completed tap does, and only when a tap could land: the control is
// interactable, its object active, the component enabled, and every canvas group above it
// interactable. The pointer router (platform/ui/ui.h) calls it on a press and release over the same
// control.

#include <cstdint>

#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/ui/graphic.h"

namespace tv {

// Asked by a front-end before it sounds a control's tap; the game answers with its sound setting.
struct TapSoundWanted {
  bool on = true;
};

class Selectable : public Component {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;
  Color normalColor = Colors::White;
  Color pressedColor{0.784f, 0.784f, 0.784f, 1.0f};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};

  // Interactable here and in every canvas group above, and active and enabled.
  bool IsInteractable() const;
  // The pointer went down on this control and is still over it.
  bool pressed() const { return pressed_; }
  // Tint multiplied into the target graphic's colour when drawn.
  Color CurrentTint() const;
  // A completed tap. Returns whether it was taken (false when not interactable).
  bool Press();
  // Taps taken by any control in this process; a front-end that answers taps (a tick) compares
  // it with the count it last saw.
  static uint64_t TapsTaken();

  void Awake() override;
  void OnDisable() override;
  void RemapRefs(const CloneMap& map) override { map.Remap(targetGraphic); }

  // Router side.
  void SetPressed(bool on) { pressed_ = on; }

 protected:
  virtual void OnClick() = 0;

 private:
  bool pressed_ = false;
};

class Button final : public Behaviour<Button, Selectable> {
 public:
  Event<> onClick;

 protected:
  void OnClick() override { onClick.Invoke(); }
};

class Toggle final : public Behaviour<Toggle, Selectable> {
 public:
  // The check mark: shown (enabled) while isOn.
  Ref<Graphic> graphic;
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Sets the state; raises onValueChanged only when it changes and `notify` is set.
  void SetIsOn(bool on, bool notify = true);

  void Awake() override;
  void RemapRefs(const CloneMap& map) override {
    Selectable::RemapRefs(map);
    map.Remap(graphic);
  }

 protected:
  void OnClick() override { SetIsOn(!isOn_); }

 private:
  bool isOn_ = true;
};

}  // namespace tv
