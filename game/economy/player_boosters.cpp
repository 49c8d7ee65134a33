// PlayerManager's booster buttons and the shield: when a booster may be used, what it costs in the
// stored counts, and the shield's timer.

#include <algorithm>
#include <string>

#include "game/combat/arrow_launch.h"
#include "game/combat/combat_events.h"
#include "game/combat/rocket_launch.h"
#include "game/economy/player_manager.h"
#include "game/flow/game_events.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/ui_manager.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_detection.h"
#include "game/squad/squad_formation.h"
#include "platform/engine/event_hub.h"
#include "platform/engine/time.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/graphic.h"

namespace Keys = Corvane::Keys;
using Corvane::UIManager;

namespace {
bool InState(UIManager::GameState s) { return UIManager::gameState == s; }
void SetActive(const tv::Ref<tv::GameObject>& g, bool on) {
  if (tv::GameObject* go = g.get()) go->SetActive(on);
}
}  // namespace

void PlayerManager::Toast(const std::string& text) {
  if (SquadController* c = SquadController::instance.get()) c->ShowToastMessage(text);
}

// The count is written to the Text on the button's first child. A button that is missing, has no
// child or has no Text there is left alone.
void PlayerManager::SetBoosterLabel(const tv::Ref<tv::GameObject>& button, int count) {
  tv::GameObject* b = button.get();
  if (!b || b->transform()->childCount() == 0) return;
  if (auto* t = b->transform()->GetChild(0)->gameObject()->GetComponent<tv::Text>()) t->text = std::to_string(count);
}

void PlayerManager::UpdateBoosterCount() {
  SetBoosterLabel(shieldBoosterBtn, tv::PlayerPrefs::GetInt(Keys::kShieldBooster));
  SetBoosterLabel(arrowBoosterBtn, tv::PlayerPrefs::GetInt(Keys::kArrowBooster));
  SetBoosterLabel(rocketBoosterBtn, tv::PlayerPrefs::GetInt(Keys::kRocketBooster));
}

// Shows one entry of the shop and hides its siblings: 0 for the rocket, 1 for the arrow, 2 for the
// shield, as the three callers pass them. The order of the entries under the panel's first child
// must match. Outside the menu it does nothing, so pressing a booster with no stock during a run
// has no effect.
void PlayerManager::OpenBoosterShop(int entry) {
  if (!InState(UIManager::GameState::MENU)) return;
  tv::GameObject* panel = boosterShopPanel.get();
  if (!panel) return;
  panel->SetActive(true);
  if (panel->transform()->childCount() == 0) return;
  tv::Transform* entries = panel->transform()->GetChild(0);
  for (int i = 0; i < entries->childCount() && i < 3; ++i) entries->GetChild(i)->gameObject()->SetActive(i == entry);
}

void PlayerManager::SetRocketOn() {
  const int count = tv::PlayerPrefs::GetInt(Keys::kRocketBooster);
  if (count <= 0) {
    OpenBoosterShop(0);
    return;
  }
  RocketLaunch* launcher = RocketLaunch::instance.get();
  // A rocket also needs something to hit. Without a launcher or a target the code falls through to
  // the toast below and the stored count stays as it was.
  if (InState(UIManager::GameState::GAME) && launcher && !launcher->rocketTargets.empty()) {
    launcher->LaunchRocket();
    tv::Raise(PlaySound{"Rocket"});
    tv::PlayerPrefs::SetInt(Keys::kRocketBooster, count - 1);
    // With one left, count - 1 is 0 and the button disappears; with three left it stays and its
    // label shows 2.
    if (count - 1 == 0) SetActive(rocketBoosterBtn, false);
    SetBoosterLabel(rocketBoosterBtn, count - 1);
    ++rocketsUsed;
    return;
  }
  Toast("Please launch rocket once the\tgame starts..!");
}

void PlayerManager::SetArrowOn() {
  const int count = tv::PlayerPrefs::GetInt(Keys::kArrowBooster);
  if (count <= 0) {
    OpenBoosterShop(1);
    return;
  }
  // Both refusals come before the count is touched, so a press at the wrong moment costs nothing.
  if (!InState(UIManager::GameState::GAME)) {
    Toast("Please shoot arrow once the game starts..!");
    return;
  }
  if (Runner::isAttacking) {
    Toast("Attack started, try to shoot arrow little earlier..!");
    return;
  }
  if (ArrowLaunch* launcher = ArrowLaunch::instance.get()) launcher->LaunchArrow();
  tv::Raise(PlaySound{"ArrowHit"});
  tv::PlayerPrefs::SetInt(Keys::kArrowBooster, count - 1);
  if (count - 1 == 0) SetActive(arrowBoosterBtn, false);
  SetBoosterLabel(arrowBoosterBtn, count - 1);
  ++arrowsUsed;
}

void PlayerManager::SetShieldOn() {
  const int count = tv::PlayerPrefs::GetInt(Keys::kShieldBooster);
  if (count <= 0) {
    OpenBoosterShop(2);
    return;
  }
  if (!InState(UIManager::GameState::GAME)) {
    Toast("Please select shield once the game starts..!");
    return;
  }
  if (Runner::isAttacking) {
    Toast("Attack started, try to activate shield little earlier..!");
    return;
  }
  // Stays set until ShieldPowerIsOn reaches its last line.
  Runner::isShieldOn = true;
  SetActive(shieldOn, true);
  // The button is hidden for the whole run of the shield, whatever stock remains; ShieldPowerIsOn
  // decides whether it comes back.
  SetActive(shieldBoosterBtn, false);
  SquadFormation* formation = squadRunners ? squadRunners->GetComponent<SquadFormation>() : nullptr;
  if (formation) formation->RunnerShieldBubble();
  tv::PlayerPrefs::SetInt(Keys::kShieldBooster, count - 1);
  SetBoosterLabel(shieldBoosterBtn, count - 1);
  StartRoutine(ShieldPowerIsOn());
  tv::Raise(PlaySound{"Shield"});
  ++shieldsUsed;
}

// The share of shield time left, held to 0..1 because the timer can overshoot below zero on its
// last frame. With 5 seconds in total and 2 left it gives 0.4; a duration of zero gives 0 instead
// of a division by zero.
float PlayerManager::ShieldFill() const {
  return shieldOnSeconds > 0 ? std::max(0.0f, std::min(1.0f, shieldTimeLeft_ / shieldOnSeconds)) : 0.0f;
}

tv::Routine PlayerManager::ShieldPowerIsOn() {
  // The timer image: the first child's first child of the indicator.
  tv::Image* timer = nullptr;
  if (tv::GameObject* on = shieldOn.get())
    if (on->transform()->childCount() > 0 && on->transform()->GetChild(0)->childCount() > 0)
      timer = on->transform()->GetChild(0)->GetChild(0)->gameObject()->GetComponent<tv::Image>();
  // Held as a reference and fetched again on each frame, since the image may be destroyed while
  // the routine waits.
  tv::Ref<tv::Image> image(timer);
  float fill = 1;
  if (tv::Image* img = image.get()) img->fillAmount = 1;
  shieldTimeLeft_ = shieldOnSeconds;
  // Time is taken off before the first wait. With 4 seconds and frames of 0.5, fill goes 0.875,
  // 0.75 and so on, reaching 0 on the eighth pass; the cleanup follows one frame later. A duration
  // of zero ends after a single pass.
  while (fill > 0) {
    shieldTimeLeft_ -= tv::Time::deltaTime();
    fill = shieldOnSeconds > 0 ? shieldTimeLeft_ / shieldOnSeconds : 0;
    if (tv::Image* img = image.get()) img->fillAmount = fill;
    co_await tv::NextFrame();
  }
  // Looked up after the wait, not before it, because the squad may have changed meanwhile. There
  // is no further wait below, so bubble, indicator, speed and flag all change in one step.
  SquadFormation* formation = squadRunners ? squadRunners->GetComponent<SquadFormation>() : nullptr;
  if (formation) SetActive(formation->shieldBubble, false);
  SetActive(shieldOn, false);
  if (SquadController* c = SquadController::instance.get()) c->moveSpeed = SquadController::kRunSpeed;
  SquadDetection* detection = SquadDetection::Instance.get();
  const bool bossGenerated = detection && detection->bossGenerated;
  // The button returns only while it can still be of use: no boss generated yet, stock left, and
  // the finish line not reached.
  if (!bossGenerated && tv::PlayerPrefs::GetInt(Keys::kShieldBooster) != 0 && !SquadDetection::isFinishLineReached)
    SetActive(shieldBoosterBtn, true);
  Runner::isShieldOn = false;
}
