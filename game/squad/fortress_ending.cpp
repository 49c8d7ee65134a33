// The end of a fortress level, on the squad's side: once the boss group is beaten with runners left,
// the squad runs on to the dance area, dances, the first runner kicks the boss figure off the wall
// and raises the flag, and 6 s after the dance area the level is complete. With no runner left at
// the end point the game is lost instead.

#include "game/flow/game_events.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/ui_manager.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_formation.h"
#include "game/squad/squad_events.h"
#include "platform/engine/time.h"
#include "platform/media/animator.h"
#include "platform/tween/tween.h"

using Corvane::UIManager;

namespace {

bool BossListIsEmpty() { return tv::Raise(BossListEmpty{}).empty; }

tv::Animator* FigureOf(tv::Transform* runner) {
  if (!runner || runner->childCount() == 0) return nullptr;
  return runner->GetChild(0)->gameObject()->GetComponent<tv::Animator>();
}

void PlayOn(tv::Transform* runner, const char* state) {
  // The runner's own controller lives on its figure; the Runner keeps a reference to it.
  if (!runner) return;
  if (Runner* r = runner->gameObject()->GetComponent<Runner>())
    if (tv::Animator* a = r->animator.get()) return a->Play(state);
  if (tv::Animator* a = FigureOf(runner)) a->Play(state);
}

}  // namespace

void SquadFormation::EndPointBranches() {
  if (!isRunnerPointEnd || !BossListIsEmpty()) return;
  if (UIManager::IsGameover() || UIManager::IsLevelComplete()) return;
  if (tv::FindWithTag("Runner")) {
    // Beaten with runners left. Forced back to GAME on every frame until the level completes, also
    // after the dance area has paused it; the run-on and the dance act once through their latches.
    UIManager::isGameCompleted = true;
    UIManager::gameState = UIManager::GameState::GAME;
    UIManager::onGameSet.Invoke();
    StartRunnerRunning();
    FinishLineReached();
    return;
  }
  if (UIManager* ui = UIManager::instance.get()) ui->SetGameover();
}

void SquadFormation::StartRunnerRunning() {
  if (isFinishLineReached) return;
  isFinishLineReached = true;
  if (SquadController* c = SquadController::instance.get()) c->moveSpeed = SquadController::kRunSpeed;
  tv::Transform* t = transform();
  for (int i = 0; i < t->childCount(); ++i) PlayOn(t->GetChild(i), "Run");
}

void SquadFormation::FinishLineReached() {
  noofcollide = tv::Physics::OverlapSphereNonAlloc(transform()->position(), 1.0f, collideObject, danceFortLayer);
  if (noofcollide < 1 || isLevelCompleteShown) return;
  isLevelCompleteShown = true;
  UIManager::gameState = UIManager::GameState::PAUSE;
  UIManager::onGamePauseSet.Invoke();
  const FortressObjects fort = tv::Raise(FortressObjects{});
  const bool hasFortress = fort.present;
  if (hasFortress) {
    if (tv::GameObject* g = fort.blastEffectleft.get()) g->SetActive(true);
    if (tv::GameObject* g = fort.blastEffectright.get()) g->SetActive(true);
  }
  StartRunnerDance();
  StartRoutine(FlagHostRunner());
  tv::Raise(PlaySound{"CheeringCrowd"});
  if (Corvane::PrefsManager::GetSoundState() == 0 && hasFortress)
    if (tv::GameObject* g = fort.blastEffectright.get()) tv::Raise(PlayRocketBlasts{g});
  StartRoutine(ShowLevelComplete());
}

void SquadFormation::StartRunnerDance() {
  tv::Transform* t = transform();
  for (int i = 1; i < t->childCount(); ++i) PlayOn(t->GetChild(i), "Dance");
}

tv::Routine SquadFormation::FlagHostRunner() {
  const FortressObjects fort = tv::Raise(FortressObjects{});
  if (!fort.present) co_return;
  auto host = [this]() -> tv::Transform* { return transform()->childCount() > 0 ? transform()->GetChild(0) : nullptr; };
  PlayOn(host(), "Run");
  // Walk to the spot in front of the gate.
  for (;;) {
    tv::Transform* h = host();
    tv::GameObject* spot = fort.doorsetPosition.get();
    if (!h || !spot) co_return;
    const tv::Vec3 goal = spot->transform()->position();
    h->SetPosition(tv::MoveTowards(h->position(), goal, kHostWalkSpeed * tv::Time::deltaTime()));
    if (tv::Distance(h->position(), goal) < 1) break;
    co_await tv::NextFrame();
  }
  co_await tv::WaitSeconds(0.1f);
  tv::Transform* h = host();
  tv::GameObject* boss = fort.enemyBossAttack.get();
  if (!h) co_return;
  tv::Ref<tv::Transform> hostRef(h);
  tv::Ref<tv::Animator> bossAnim = fort.animator;
  tv::Sequence seq = tv::DOSequence();
  seq.Append(tv::DOLocalMove(h, tv::Vec3(2.09f, 4.16f, 6.52f), 0.01f))
      .Append(tv::DOLocalRotate(h, tv::Vec3(0, -90, 0), 0.01f))
      .Append(tv::DOScale(h, tv::Vec3(0.8f), 0.01f))
      .Append(tv::DOLocalMoveX(h, -0.49f, 0.4f).SetEase(tv::EaseType::Linear).OnComplete([hostRef, bossAnim] {
        PlayOn(hostRef.get(), "Kick");
        if (tv::Animator* a = bossAnim.get()) a->Play("FloatFly");
      }));
  if (boss) {
    tv::Transform* b = boss->transform();
    seq.Append(tv::DOLocalMoveY(b, 6, 0.3f))
        .Append(tv::DOLocalRotate(b, tv::Vec3(25, 180, 0), 0.01f))
        .Append(tv::DOLocalMoveZ(b, 23, 0.3f))
        .Append(tv::DOLocalRotate(b, tv::Vec3(50, 180, 0), 0.01f));
  }
  seq.SetEase(tv::EaseType::Linear);
  co_await tv::WaitWhile([seq] { return seq.IsActive(); });
  if (tv::Animator* a = fort.animator.get()) a->Play("FallDown");
  if (tv::GameObject* bg = fort.enemyBossAttack.get()) {
    tv::DOLocalRotate(bg->transform(), tv::Vec3(0, 180, 0), 0.01f);
    tv::DOLocalMoveY(bg->transform(), 0, 0.01f).SetEase(tv::EaseType::Linear);
  }
  tv::Transform* host2 = hostRef.get();
  if (host2) PlayOn(host2, "Dance");
  if (tv::GameObject* flag = fort.fortFlag.get())
    tv::DOLocalMoveY(flag->transform(), 4, 0.7f).SetEase(tv::EaseType::Linear);
  if (host2) tv::DOLocalRotate(host2, tv::Vec3(0, -180, 0), 0.01f);
}

tv::Routine SquadFormation::ShowLevelComplete() {
  co_await tv::WaitSeconds(kLevelCompleteWait);
  const FortressObjects fort = tv::Raise(FortressObjects{});
  if (fort.present) {
    if (tv::GameObject* g = fort.blastEffectright.get()) tv::Destroy(g);
    if (tv::Transform* p = fort.parent.get()) tv::Destroy(p->gameObject());
  }
  SetLevelComplete();
}

void SquadFormation::SetLevelComplete() {
  isRunnerPointEnd = false;
  if (UIManager* ui = UIManager::instance.get()) ui->SetLevelComplete();
  tv::Raise(PlaySound{"WinComplete"});
}
