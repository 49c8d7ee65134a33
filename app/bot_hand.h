#pragma once
// The bot's finger on the screen. Everything it does goes through the engine's input queue as a
// window would feed it: a press, drags and a release of the primary pointer for slides, and taps at
// a button's centre for the controls, only when that button is what a tap there would reach.
//
// Slides: the game's slide input anchors a press at the squad's x; a drag of d pixels asks for
// anchor + d × slideCoefficient.x / screen width × moveCoefficient. The hand reads the anchor the game
// took (so it follows the game when an enemy charge re-anchors the slide) and drags to the pixel that
// asks for the bot's target; a target past the screen's edge lifts the finger and presses again
// where the slide has room.

#include <string>
#include <string_view>

#include "platform/engine/math.h"

namespace app {

class BotHand {
 public:
  enum class Tap { Done, Missing, Covered };

  // Holds the finger so the squad heads for targetX. Call once per frame while the squad can be
  // steered.
  void Steer(float targetX);
  // Lifts the finger if it is down.
  void Release();
  bool holding() const { return holding_; }

  // Taps the named button at its centre. Missing: no such active, interactable button. Covered:
  // something else would take the tap there (its name goes to *coveredBy); nothing is queued then.
  Tap TapButton(std::string_view name, std::string* coveredBy = nullptr);
  // What a tap on the named button would do, without tapping: Done when it would reach the button.
  static Tap Reach(std::string_view name, std::string* coveredBy = nullptr);

 private:
  tv::Vec2 PressPoint(float targetX) const;

  bool holding_ = false;
  int heldFrames_ = 0;
  int restFrames_ = 0;  // frames to wait with the finger up before pressing again
  tv::Vec2 pos_{0, 0};
};

}  // namespace app
