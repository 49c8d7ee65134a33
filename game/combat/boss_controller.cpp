/*
 * Runs the fortress through event handlers registered in Awake, so the squad's code needs no
 * direct call to it. Bosses are created into one container and listed in bossObjs. A lost fight
 * goes through ShowGameOver, which celebrates, waits and calls SetGameOver; the hopeless-fight
 * shortcut joins that path after removing the runners. The routines can outlive the fortress, so
 * they hold a handle and read it again after each wait.
 */
#include "game/combat/boss_controller.h"

#include <algorithm>

#include "game/combat/boss_fight.h"
#include "game/combat/combat_links.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/static_state.h"
#include "game/flow/ui_manager.h"
#include "game/squad/squad_detection.h"
#include "game/squad/squad_events.h"
#include "platform/engine/event_hub.h"
#include "platform/media/animator.h"
#include "platform/media/material.h"
#include "platform/media/renderer.h"
#include "platform/tween/tween.h"

using Corvane::UIManager;

tv::Ref<BossController> BossController::instance;
std::vector<tv::Ref<tv::GameObject>> BossController::bossObjs;

void BossController::ResetStatics() {
  instance = nullptr;
  bossObjs.clear();
}
const bool kStatics = game::RegisterStaticReset("BossController", &BossController::ResetStatics);

// Points a copied fortress at its own parts. A new handle to an object inside the fortress needs a
// line here, or the copy would act on the original's part. objectToSpawn is left out, so copies
// share one boss template.
void BossController::RemapRefs(const tv::CloneMap& map) {
  map.Remap(parent);
  map.Remap(leftDoorFort);
  map.Remap(rightDoorFort);
  map.Remap(blastEffectleft);
  map.Remap(blastEffectright);
  map.Remap(fortFlag);
  map.Remap(doorsetPosition);
  map.Remap(enemyBossAttack);
  map.Remap(animator);
  map.Remap(fortRend);
}

void BossController::Awake() {
  isDoorOpen = false;
  if (bossObjs.capacity() < 512) bossObjs.reserve(512);
  // Only the first fortress registers handlers, so one event cannot open gates or create bosses
  // twice.
  if (instance) return;
  instance = this;
  // What the squad asks of the level's fortress and its bosses.
  tv::EventHub& hub = tv::EventHub::Get();
  // The handlers read the static instance at call time, so they see no fortress once OnDestroy has
  // cleared it.
  hub.On<FortressPresent>(this, [](FortressPresent& q) { q.present = bool(instance); });
  hub.On<OpenFortressGates>(this, [](OpenFortressGates&) {
    if (BossController* f = instance.get()) f->DoorsOpenFort();
  });
  // The leading :: is needed: inside this class the plain name means the method, not the event.
  hub.On<::GenerateBossGroup>(this, [](::GenerateBossGroup& e) {
    if (BossController* f = instance.get()) f->GenerateBossGroup(e.size);
  });
  // The routine is handed back in the event, not started here, so the sender decides which
  // component runs it.
  hub.On<::DestroyAllEnemies>(this, [](::DestroyAllEnemies& e) { e.routine = DestroyAllEnemies(instance, e.size); });
  // Tests for entries, not living bosses: a destroyed boss counts until its handle is taken out of
  // the list.
  hub.On<BossListEmpty>(this, [](BossListEmpty& q) { q.empty = bossObjs.empty(); });
  hub.On<BossFighterPresent>(this, [](BossFighterPresent& q) { q.present = bool(BossFight::insatnce); });
  hub.On<FortressObjects>(this, [](FortressObjects& q) {
    BossController* f = instance.get();
    if (!f) return;
    q.present = true;
    q.blastEffectleft = f->blastEffectleft;
    q.blastEffectright = f->blastEffectright;
    q.fortFlag = f->fortFlag;
    q.doorsetPosition = f->doorsetPosition;
    q.enemyBossAttack = f->enemyBossAttack;
    q.animator = f->animator;
    q.parent = f->parent;
  });
  hub.On<PlayRocketBlasts>(this, [](PlayRocketBlasts& e) { CombatLinks::PlayRocketBlasts(e.fireworks); });
}

void BossController::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

// The small subtraction keeps each tenth level in the band it closes: 10 gives 0.99 and skin 0, 11
// gives 1.09 and skin 1, 20 gives 1.99 and still skin 1.
int BossController::SkinIndex(int storedLevel) { return int(float(storedLevel) / 10.0f - 0.01f); }

void BossController::Start() {
  const int index = SkinIndex(Corvane::PrefsManager::GetLevel());
  tv::Renderer* r = fortRend.get();
  // A level beyond the last skin keeps the texture the material already has.
  if (!r || !r->sharedMaterial || index < 0 || index >= int(fortTexture.size())) return;
  r->sharedMaterial->SetMainTexture(fortTexture[size_t(index)].get());
}

void BossController::GenerateBossGroup(int amount) {
  bossesCreated = amount;
  if (SquadDetection* squad = SquadDetection::Instance.get()) runnersAtFortress = squad->transform()->childCount();
  tv::GameObject* tmpl = objectToSpawn.get();
  tv::Transform* container = parent.get();
  if (!tmpl || !container) return;
  for (int i = 0; i < amount; ++i) {
    tv::GameObject* boss = tv::Instantiate(tmpl, container);
    tv::Vec3 p = boss->transform()->localPosition();
    p.z = 10;
    boss->transform()->SetLocalPosition(p);
    bossObjs.push_back(boss);
  }
}

void BossController::DoorsOpenFort() {
  // The turn is added to the current rotation, so a second run would swing the gates another 120
  // degrees.
  if (isDoorOpen) return;
  isDoorOpen = true;
  if (tv::GameObject* l = leftDoorFort.get())
    tv::DOLocalRotate(l->transform(), tv::Vec3(0, 120, 0), 0.5f, tv::RotateMode::LocalAxisAdd)
        .SetEase(tv::EaseType::Linear);
  if (tv::GameObject* r = rightDoorFort.get())
    tv::DOLocalRotate(r->transform(), tv::Vec3(0, -120, 0), 0.5f, tv::RotateMode::LocalAxisAdd)
        .SetEase(tv::EaseType::Linear);
  // The in-game screen stays hidden for the rest of the level, also when the state returns to GAME.
  if (UIManager* ui = UIManager::instance.get()) {
    ui->GAME = nullptr;
    UIManager::ShowCanvas(ui->canvases, nullptr);
  }
}

tv::Routine BossController::DestroyAllEnemies(tv::Ref<BossController> fortress, int bossCount) {
  SquadDetection* squad = SquadDetection::Instance.get();
  const int runners = squad ? squad->transform()->childCount() : 0;
  // Both counts are taken before the wait and not checked again. 11 runners against 12 bosses
  // qualify; 10 against 50 do not, nor do 20 against 20.
  if (!(runners > kHopelessRunners && bossCount > runners)) co_return;
  co_await tv::WaitSecondsRealtime(kHopelessWait);
  // Checked before anything is destroyed, so a vanished fortress leaves the runners alone.
  BossController* self = fortress.get();
  if (!self) co_return;
  for (tv::GameObject* r : tv::FindGameObjectsWithTag("Runner")) tv::Destroy(r);
  self->BossDance();
  // Started on the fortress, so the rest no longer depends on the component that ran the wait.
  self->StartRoutine(ShowGameOver(fortress));
}

void BossController::BossDance() {
  for (tv::GameObject* boss : tv::FindGameObjectsWithTag("BossEnemy"))
    if (BossFight* f = boss->GetComponent<BossFight>())
      if (tv::Animator* a = f->animator.get()) a->Play("BossDance");
}

tv::Routine BossController::ShowGameOver(tv::Ref<BossController> fortress) {
  CombatLinks::PlaySound("CheeringCrowd");
  if (BossController* self = fortress.get(); self && CombatLinks::SoundOn() && self->blastEffectright)
    CombatLinks::PlayRocketBlasts(self->blastEffectright.get());
  co_await tv::WaitSeconds(kGameOverWait);
  // The fortress may have gone during the wait; then no game-over screen is asked for.
  if (BossController* self = fortress.get()) self->SetGameOver();
}

void BossController::SetGameOver() {
  tv::GameObject* blast = blastEffectright.get();
  tv::Transform* container = parent.get();
  // Gone, or on its way out this frame: the fortress has already been cleared.
  if (!blast || !container || blast->pendingDestroy() || container->gameObject()->pendingDestroy()) return;
  // Destroying these two also marks the fortress as cleared: a second sequence ending later stops
  // at the check above and does not ask for the screen again.
  tv::Destroy(blast);
  tv::Destroy(container->gameObject());
  if (UIManager* ui = UIManager::instance.get()) ui->SetGameover();
}
