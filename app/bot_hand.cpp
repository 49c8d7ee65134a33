#include "app/bot_hand.h"

#include <algorithm>
#include <cmath>

#include "game/squad/slide_input.h"
#include "game/squad/squad_controller.h"
#include "platform/engine/input.h"
#include "platform/ui/ui.h"

namespace app {
namespace {

// Slides are pressed a little above the middle of the screen, clear of the booster buttons along the
// bottom and the progress bar along the top.
constexpr float kSlideHeight = 0.55f;

// World units across the road per pixel of drag, or 0 when the squad cannot be steered.
float Gain(const SquadController& ctl, const Corvane::SlideInput& slide) {
  const int w = tv::Screen::width();
  if (w <= 0) return 0;
  return slide.slideCoefficient.x / float(w) * ctl.moveCoefficient;
}

}  // namespace

tv::Vec2 BotHand::PressPoint(float targetX) const {
  // A fresh press anchors at the squad's x; press on the side away from the target so the drag
  // toward it fits on the screen.
  const float w = float(tv::Screen::width());
  const float h = float(tv::Screen::height());
  float x = w * 0.5f;
  const SquadController* ctl = SquadController::instance.get();
  const Corvane::SlideInput* slide = ctl ? ctl->slideInputRef.get() : nullptr;
  if (ctl && slide) {
    const float gain = Gain(*ctl, *slide);
    if (gain > 0) x -= (targetX - ctl->transform()->position().x) / gain * 0.5f;
  }
  return {std::round(std::clamp(x, 1.0f, w - 2)), std::round(h * kSlideHeight)};
}

void BotHand::Steer(float targetX) {
  const SquadController* ctl = SquadController::instance.get();
  const Corvane::SlideInput* slide = ctl ? ctl->slideInputRef.get() : nullptr;
  if (!ctl || !slide) return;
  if (!holding_) {
    if (restFrames_ > 0) {
      --restFrames_;
      return;
    }
    pos_ = PressPoint(targetX);
    tv::Input::QueuePointerDown(pos_, true);
    holding_ = true;
    heldFrames_ = 0;
    return;
  }
  ++heldFrames_;
  if (!slide->pressed) {
    // The press fell on a frame the game did not read the pointer (an enemy charging, say): lift and
    // press again so the slide starts.
    if (heldFrames_ > 2) {
      Release();
      restFrames_ = 1;
    }
    return;
  }
  const float gain = Gain(*ctl, *slide);
  if (gain <= 0) return;
  const float w = float(tv::Screen::width());
  const float anchorPx = float(tv::Screen::width() / 2) + slide->slidePressedPos.x;
  const float px = anchorPx + (targetX - ctl->clickedPosition.x) / gain;
  if (px < 0 || px > w - 1) {
    Release();
    restFrames_ = 1;
    return;
  }
  if (std::abs(px - pos_.x) >= 0.5f) {
    pos_.x = std::round(px);
    tv::Input::QueuePointerMove(pos_);
  }
}

void BotHand::Release() {
  if (!holding_) return;
  tv::Input::QueuePointerUp(pos_);
  holding_ = false;
}

namespace {

// The named button's centre on the screen, if there is such an interactable button.
const tv::Button* Target(std::string_view name, tv::Vec2* centre) {
  tv::Button* button = tv::UI::FindButton(name);
  if (!button || !button->IsInteractable()) return nullptr;
  const tv::RectTransform* rect = button->gameObject()->GetComponent<tv::RectTransform>();
  if (!rect) return nullptr;
  *centre = rect->GetScreenRect().center();
  return button;
}

}  // namespace

BotHand::Tap BotHand::Reach(std::string_view name, std::string* coveredBy) {
  if (coveredBy) coveredBy->clear();
  tv::Vec2 centre;
  const tv::Button* button = Target(name, &centre);
  if (!button) return Tap::Missing;
  if (tv::UI::SelectableAt(centre) != button) {
    if (coveredBy) {
      const tv::Graphic* top = tv::UI::Module().RaycastTop(centre);
      *coveredBy = top ? top->gameObject()->name : "nothing that takes taps";
    }
    return Tap::Covered;
  }
  return Tap::Done;
}

BotHand::Tap BotHand::TapButton(std::string_view name, std::string* coveredBy) {
  if (const Tap reach = Reach(name, coveredBy); reach != Tap::Done) return reach;
  tv::Vec2 centre;
  Target(name, &centre);
  // One finger: a slide in progress ends before the tap.
  if (holding_) {
    if (coveredBy) *coveredBy = "the bot's own slide";
    Release();
    return Tap::Covered;
  }
  tv::UI::QueueTap(centre);
  return Tap::Done;
}

}  // namespace app
