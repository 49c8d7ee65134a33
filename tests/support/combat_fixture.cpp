/*
 * Builds the combat scene on top of the squad scene. The constructor prepares an enemy and a boss
 * template with colliders, animators and settings, and the Add methods then place groups and a
 * fortress that spawn from them, or a state machine. Scene objects are made inside engine->Build,
 * whose lambdas fill pointers that the methods return right afterwards. Sounds are collected in
 * the order they are played, and Count searches that list.
 */
#include "support/combat_fixture.h"

#include <algorithm>

#include "game/combat/arrow_launch.h"
#include "game/combat/boss_controller.h"
#include "game/combat/boss_fight.h"
#include "game/combat/enemy.h"
#include "game/combat/group_spawner.h"
#include "game/flow/game_events.h"
#include "game/flow/ui_manager.h"
#include "game/squad/squad_formation.h"
#include "platform/media/animator.h"
#include "platform/media/material.h"
#include "platform/media/particle_system.h"
#include "platform/media/renderer.h"

namespace combattest {

namespace {
// Only Idle and Run are tied to the State integer; the other states have no rule here. Each call
// makes a new controller, so the enemy template, the boss template and the fortress figure do not
// share one.
std::shared_ptr<tv::AnimatorController> FighterController() {
  auto c = std::make_shared<tv::AnimatorController>();
  c->AddState("Idle").AddState("Run", 0.6f).AddState("Punchright", 0.8f, false, "Idle");
  c->AddState("BossDance").AddState("FloatFly").AddState("FallDown", 1.0f, false);
  c->WhenInt("State", 0, "Idle").WhenInt("State", 1, "Run");
  c->defaultState = "Idle";
  return c;
}
}  // namespace

CombatScene::CombatScene(uint64_t seed) : SquadScene(seed) {
  // The handler captures this, so the scene must stay at the same address while the subscription
  // lives.
  On<PlaySound>([this](PlaySound& e) { sounds.emplace_back(e.name); });
  formation->danceFortLayer = Mask(kDanceFort);

  enemyTemplate = tv::GameObject::CreateTemplate("Enemy");
  enemyTemplate->tag = "Enemy";
  enemyTemplate->layer = squadtest::kEnemy;
  auto* ec = enemyTemplate->AddComponent<tv::SphereCollider>();
  ec->radius = 0.3f;
  ec->isTrigger = true;
  tv::GameObject* figure = tv::GameObject::Create("Figure", enemyTemplate->transform());
  auto* ea = figure->AddComponent<tv::Animator>();
  ea->SetController(FighterController());
  Enemy* e = enemyTemplate->AddComponent<Enemy>();
  e->runnersLayer = Mask(squadtest::kRunnerLayer);
  e->animator = ea;

  bossTemplate = tv::GameObject::CreateTemplate("Boss");
  bossTemplate->tag = "BossEnemy";
  bossTemplate->layer = kBossEnemy;
  bossTemplate->AddComponent<tv::SphereCollider>()->radius = 0.5f;
  tv::GameObject* bfig = tv::GameObject::Create("Figure", bossTemplate->transform());
  auto* ba = bfig->AddComponent<tv::Animator>();
  ba->SetController(FighterController());
  tv::GameObject* boom = tv::GameObject::Create("Explosion", bossTemplate->transform());
  auto* bp = boom->AddComponent<tv::ParticleSystem>();
  // Neither particle system plays on awake, so the explosion stays still until something starts
  // it.
  bp->playOnAwake = false;
  bp->loop = false;
  tv::GameObject* bits = tv::GameObject::Create("Bits", boom->transform());
  bits->AddComponent<tv::ParticleSystem>()->playOnAwake = false;
  bits->AddComponent<tv::ParticleSystemRenderer>();
  BossFight* b = bossTemplate->AddComponent<BossFight>();
  b->animator = ba;
  b->runnersLayer = Mask(squadtest::kRunnerLayer);
  // The same layer as the GateTrigger box in AddFortress; the two must change together for a boss
  // to detect the gate.
  b->doorOpenLayer = Mask(squadtest::kGate);
  b->detectionDistance = 30;
  b->moveSpeed = 5;
  b->explodeParticle = bp;
  b->particleMaterials = {tv::Material::Create("Boom0"), tv::Material::Create("Boom1"), tv::Material::Create("Never")};

  engine->Build([&] { arrows = tv::GameObject::Create("ArrowLaunch")->AddComponent<ArrowLaunch>(); });
}

GroupSpawner* CombatScene::AddGroup(int amount, tv::Vec3 position, float detection, float speed) {
  // Detection and speed are written to the shared template, not to the group. Another AddGroup
  // call overwrites them, so enemies copied from the template after it get the newer numbers.
  Enemy* e = enemyTemplate->GetComponent<Enemy>();
  e->detectionDistance = detection;
  e->moveSpeed = speed;
  GroupSpawner* g = nullptr;
  engine->Build([&] {
    tv::GameObject* root = tv::GameObject::Create("EnemyGroup");
    root->transform()->SetPosition(position);
    tv::GameObject* container = tv::GameObject::Create("Enemies", root->transform());
    g = root->AddComponent<GroupSpawner>();
    g->objectToSpawn = enemyTemplate;
    g->amount = amount;
    g->parent = container->transform();
  });
  return g;
}

// Reads the container's children afresh on each call, in child order, and skips those without an
// Enemy. A null group or one without a parent gives an empty list. The pointers are borrowed and
// last only as long as the enemies do.
std::vector<Enemy*> CombatScene::EnemiesOf(GroupSpawner* group) const {
  std::vector<Enemy*> out;
  if (!group || !group->parent) return out;
  for (tv::Transform* t : group->parent->children())
    if (Enemy* e = t->gameObject()->GetComponent<Enemy>()) out.push_back(e);
  return out;
}

// Depths follow from gateZ and danceZ. With the defaults the dance area is at z 30, the host's
// spot at 35, the perch at 36.5, the gate trigger at 40, the gates at 41 and the flag pole at 50.
// A second call replaces the fortress and danceArea pointers but does not remove the earlier
// objects.
BossController* CombatScene::AddFortress(tv::Vec3 containerPos, float gateZ, float danceZ) {
  engine->Build([&] {
    tv::GameObject* root = tv::GameObject::Create("Fortress");
    BossController* f = root->AddComponent<BossController>();
    tv::GameObject* container = tv::GameObject::Create("BossGroup", root->transform());
    container->transform()->SetPosition(containerPos);
    f->objectToSpawn = bossTemplate;
    f->parent = container->transform();
    // Side -1 is left and 1 is right, so the gates stand at x -1.5 and 1.5.
    for (int side : {-1, 1}) {
      tv::GameObject* gate = tv::GameObject::Create(side < 0 ? "GateLeft" : "GateRight", root->transform());
      gate->transform()->SetPosition({side * 1.5f, 2, gateZ + 1});
      (side < 0 ? f->leftDoorFort : f->rightDoorFort) = gate;
    }
    AddBox("GateTrigger", squadtest::kGate, {0, 0, gateZ}, {10, 2, 1});
    for (int side : {-1, 1}) {
      tv::GameObject* fx = tv::GameObject::Create(side < 0 ? "FireworksLeft" : "FireworksRight", root->transform());
      tv::GameObject::Create("Second", fx->transform());
      // The fireworks start inactive, so a test can tell when they are turned on.
      fx->SetActive(false);
      (side < 0 ? f->blastEffectleft : f->blastEffectright) = fx;
    }
    tv::GameObject* pole = tv::GameObject::Create("FlagPole", root->transform());
    pole->transform()->SetPosition({0, 10, danceZ + 20});
    f->fortFlag = tv::GameObject::Create("Flag", pole->transform());
    tv::GameObject* perch = tv::GameObject::Create("Perch", root->transform());
    perch->transform()->SetPosition({-1.5f, 4.16f, danceZ + 6.5f});
    tv::GameObject* figure = tv::GameObject::Create("FortBoss", perch->transform());
    auto* a = figure->AddComponent<tv::Animator>();
    a->SetController(FighterController());
    f->enemyBossAttack = figure;
    f->animator = a;
    f->doorsetPosition = tv::GameObject::Create("DoorSet", root->transform());
    f->doorsetPosition->transform()->SetPosition({1.5f, 0, danceZ + 5});
    danceArea = AddBox("DanceArea", kDanceFort, {0, 1, danceZ}, {6, 2, 4});
    fortress = f;
  });
  return fortress;
}

Corvane::UIManager* CombatScene::AddStateMachine() {
  engine->Build([&] { ui = tv::GameObject::Create("UIManager")->AddComponent<Corvane::UIManager>(); });
  return ui;
}

int CombatScene::Count(const std::string& sound) const { return int(std::count(sounds.begin(), sounds.end(), sound)); }

}  // namespace combattest
