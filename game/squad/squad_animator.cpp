/*
 * Passes game state signals on to the Runner components under runnersParent, from Awake until
 * OnDestroy. The children are walked afresh at each signal, so runners added or removed in between
 * need no bookkeeping here.
 */
#include "game/squad/squad_animator.h"

#include "game/flow/ui_manager.h"
#include "game/squad/runner.h"

using Corvane::UIManager;

void SquadAnimator::Awake() {
  // The second argument is the owner key that OnDestroy removes by. The signals are static and
  // outlive this component, so a handler left behind would call through a dangling pointer.
  UIManager::onGameSet.Add([this] { StartRunning(); }, this);
  UIManager::onMenuSet.Add([this] { StopRunning(); }, this);
  UIManager::onLevelCompleteSet.Add([this] { StopRunning(); }, this);
  UIManager::onGameoverSet.Add([this] { StopRunning(); }, this);
  UIManager::onGamePauseSet.Add([this] { PauseRunning(); }, this);
  subscribed_ = true;
}

void SquadAnimator::OnDestroy() {
  if (!subscribed_) return;
  UIManager::onGameSet.RemoveOwner(this);
  UIManager::onMenuSet.RemoveOwner(this);
  UIManager::onLevelCompleteSet.RemoveOwner(this);
  UIManager::onGameoverSet.RemoveOwner(this);
  UIManager::onGamePauseSet.RemoveOwner(this);
  subscribed_ = false;
}

void SquadAnimator::StartRunning() {
  tv::Transform* parent = runnersParent.get();
  if (!parent) return;
  for (int i = 0; i < parent->childCount(); ++i) {
    // Every child of the runners' parent is a runner; a child without one is a scene mistake.
    if (Runner* r = parent->GetChild(i)->gameObject()->GetComponent<Runner>()) r->StartRunning();
  }
}

void SquadAnimator::StopRunning() {
  tv::Transform* parent = runnersParent.get();
  if (!parent || parent->childCount() == 0) return;
  for (int i = 0; i < parent->childCount(); ++i) {
    if (Runner* r = parent->GetChild(i)->gameObject()->GetComponent<Runner>()) r->StopRunning();
  }
}
