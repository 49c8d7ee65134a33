/*
 * Connects the combat components' process-wide state to the rest of the game: one function empties
 * it, the other fills the squad's links with callbacks. Those callbacks capture nothing and look
 * up the boss controller when called, so they can be installed before a fortress exists and follow
 * whichever one is current.
 */
#include "game/combat/combat_statics.h"

#include "game/combat/arrow_launch.h"
#include "game/combat/boss_controller.h"
#include "game/combat/boss_fight.h"
#include "game/combat/combat_links.h"
#include "game/combat/enemy.h"
#include "game/combat/group_spawner.h"
#include "game/squad/squad_links.h"

void ResetCombatStatics() {
  ArrowLaunch::ResetStatics();
  BossController::ResetStatics();
  BossFight::ResetStatics();
  Enemy::ResetStatics();
  GroupSpawner::ResetStatics();
  CombatLinks::ResetStatics();
}

void LinkCombatToSquad() {
  SquadLinks::hasFortress = [] { return bool(BossController::instance); };
  SquadLinks::doorsOpenFort = [] {
    if (BossController* f = BossController::instance.get()) f->DoorsOpenFort();
  };
  SquadLinks::generateBossGroup = [](int amount) {
    if (BossController* f = BossController::instance.get()) f->GenerateBossGroup(amount);
  };
  SquadLinks::destroyAllEnemies = [](int bossCount) {
    return BossController::DestroyAllEnemies(BossController::instance, bossCount);
  };
  SquadLinks::bossObjsEmpty = [] { return BossController::bossObjs.empty(); };
  // Returns false and leaves `out` untouched when there is no fortress, so the caller has to check
  // the result first.
  SquadLinks::fortressParts = [](FortressParts& out) {
    BossController* f = BossController::instance.get();
    if (!f) return false;
    out.blastEffectleft = f->blastEffectleft;
    out.blastEffectright = f->blastEffectright;
    out.fortFlag = f->fortFlag;
    out.doorsetPosition = f->doorsetPosition;
    out.enemyBossAttack = f->enemyBossAttack;
    out.animator = f->animator;
    out.parent = f->parent;
    return true;
  };
  SquadLinks::playRocketBlasts = [](tv::GameObject* fireworks) { CombatLinks::PlayRocketBlasts(fireworks); };
  SquadLinks::hasBossFighter = [] { return bool(BossFight::insatnce); };
  SquadLinks::clearBossFightDetection = [] { BossFight::isPlayerDetected = false; };
  // Hands over the latch's address, not its value: Enemy's member is itself a reference to
  // SquadShared::splashParticlesPlayed, so both sides share one bool.
  SquadLinks::splashParticlesPlayed = &Enemy::isSplashParticlesPlayed;
}
