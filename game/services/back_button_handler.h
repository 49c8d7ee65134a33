#pragma once
// The back key (Escape on the desktop, the Android back key): closes the topmost panel, presses
// the shown screen's own button, and in the menu opens the quit prompt (or the exit native ad when
// one is waiting). A press of a button here is exactly a tap on it: a hidden or disabled button
// ignores it.

#include "platform/engine/game_object.h"

namespace tv {
class Button;
}

class BackButtonHandler : public tv::Behaviour<BackButtonHandler> {
 public:
  tv::Ref<tv::GameObject> gameQuitPanel;
  tv::Ref<tv::Button> settingsCloseButton, gameQuitCloseButton;

  void Update() override;
  // What one back press does (Update calls it when the key went down this frame).
  void OnBack();
};
