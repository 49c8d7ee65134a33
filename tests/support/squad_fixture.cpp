/*
 * Assembles a squad by hand, without the full game scene, so tests can drive it with volumes they
 * place themselves. The constructor clears the statics, creates the engine, builds a runner
 * template and then wires controller, formation and detection to each other. Tests add runners
 * through the formation and place boxes, spheres or doors on the layers whose masks were handed
 * out there. The statics are shared by the whole process, so two of these scenes should not be
 * alive at once.
 */
#include "support/squad_fixture.h"

#include "game/flow/static_state.h"
#include "game/flow/ui_manager.h"
#include "game/squad/door.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_detection.h"
#include "game/squad/squad_formation.h"
#include "platform/engine/input.h"
#include "platform/services/host_bridge.h"
#include "platform/media/animator.h"
#include "platform/media/material.h"
#include "platform/media/particle_system.h"
#include "platform/media/renderer.h"

namespace squadtest {

void ResetSquadStatics() {
  game::ResetStatics();
  tv::Physics::ResetSettings();
  tv::HostBridge::ResetForTests();
}

SquadScene::SquadScene(uint64_t seed) {
  ResetSquadStatics();
  engine = std::make_unique<tv::Engine>(tv::EngineConfig{.seed = seed});
  tv::Screen::SetSize(540, 960);

  // The template's tree is Runner, with Figure and Death below it, then Explode under Death and
  // Explode2 under Explode.
  runnerTemplate = tv::GameObject::CreateTemplate("Runner");
  runnerTemplate->tag = "Runner";
  runnerTemplate->layer = kRunnerLayer;
  auto* sphere = runnerTemplate->AddComponent<tv::SphereCollider>();
  sphere->radius = 0.2f;
  auto* body = runnerTemplate->AddComponent<tv::MeshRenderer>();
  body->mesh = "runner";
  body->sharedMaterial = tv::Material::Create("RunnerMaterial");
  tv::GameObject* figure = tv::GameObject::Create("Figure", runnerTemplate->transform());
  auto* anim = figure->AddComponent<tv::Animator>();
  tv::GameObject* death = tv::GameObject::Create("Death", runnerTemplate->transform());
  tv::GameObject* burst = tv::GameObject::Create("Explode", death->transform());
  auto* first = burst->AddComponent<tv::ParticleSystem>();
  // Neither burst starts by itself or repeats, so particles appear only once something plays them.
  first->playOnAwake = false;
  first->loop = false;
  first->startColor = kSquadColor;
  tv::GameObject* burst2 = tv::GameObject::Create("Explode2", burst->transform());
  auto* second = burst2->AddComponent<tv::ParticleSystem>();
  second->playOnAwake = false;
  second->loop = false;
  second->startColor = kSquadColor;
  burst2->AddComponent<tv::ParticleSystemRenderer>();
  // Added after the parts it refers to, since its fields take the pointers collected above.
  Runner* r = runnerTemplate->AddComponent<Runner>();
  r->collider = sphere;
  r->animator = anim;
  r->renderer = body;
  r->explodeParticles = first;
  r->explodeParticles2 = second;
  r->particleMaterials = {tv::Material::Create("Bits0"), tv::Material::Create("Bits1"), tv::Material::Create("Never")};
  // The names count from 1 but the list from 0, so runner_1 sits at index 0 and runner_8 at index
  // 7.
  for (int i = 1; i <= 8; ++i) r->runnerColorTextures.push_back(tv::Texture::Get("runner_" + std::to_string(i)));
  // These fields take bit masks, not layer numbers: kObstacle is 9, so its mask is 1 << 9 = 512.
  // Passing the bare number would select other layers.
  r->obstaclesLayer = Mask(kObstacle);
  r->pathHoleLayer = Mask(kHole);
  r->enemylayer = Mask(kEnemy);
  r->doorOpenLayer = Mask(kGate);
  r->keyRewardLayer = Mask(kKey);

  engine->Build([&] {
    root = tv::GameObject::Create("Squad");
    // Must be created before Runners, which would otherwise become child 0 instead of child 1.
    tv::GameObject::Create("Body", root->transform());
    runners = tv::GameObject::Create("Runners", root->transform());
    controller = root->AddComponent<SquadController>();
    formation = runners->AddComponent<SquadFormation>();
    detection = runners->AddComponent<SquadDetection>();
    controller->squadFormation = formation;
    controller->platformWidth = 10;
    controller->moveCoefficient = 10;
    formation->runnerPrefab = r;
    detection->squadFormation = formation;
    detection->doorLayer = Mask(kDoor);
    detection->bossLayer = Mask(kBoss);
    detection->targetEnd = Mask(kTargetEnd);
    detection->finishLine = Mask(kFinish);
  });
}

SquadScene::~SquadScene() {
  // The engine goes before the reset, so whatever its teardown still writes to the statics is
  // cleared too.
  engine.reset();
  ResetSquadStatics();
}

void SquadScene::AddRunners(int n) { formation->AddRunners(n); }
// Counts the children of Runners, not entries in a list the formation keeps.
int SquadScene::RunnerCount() const { return runners->transform()->childCount(); }
Runner* SquadScene::RunnerAt(int i) const {
  // The index follows child order and must be below RunnerCount(); it is not a lasting identity
  // for a runner.
  return runners->transform()->GetChild(i)->gameObject()->GetComponent<Runner>();
}

tv::GameObject* SquadScene::AddBox(const std::string& name, int layer, tv::Vec3 position, tv::Vec3 size) {
  tv::GameObject* go = tv::GameObject::Create(name);
  go->layer = layer;
  go->transform()->SetPosition(position);
  auto* box = go->AddComponent<tv::BoxCollider>();
  box->size = size;
  box->isTrigger = true;
  return go;
}

tv::GameObject* SquadScene::AddSphere(const std::string& name, int layer, tv::Vec3 position, float radius) {
  tv::GameObject* go = tv::GameObject::Create(name);
  go->layer = layer;
  go->transform()->SetPosition(position);
  auto* s = go->AddComponent<tv::SphereCollider>();
  s->radius = radius;
  s->isTrigger = true;
  return go;
}

Door* SquadScene::AddDoorPair(float z, Bonus left, Bonus right, float doorX) {
  tv::GameObject* pair = tv::GameObject::Create("DoorPair");
  pair->transform()->SetPosition({0, 0, z});
  Door* door = pair->AddComponent<Door>();
  door->leftBonus = left;
  door->rightBonus = right;
  // Left comes first, so doorsColliders[0] is the left door. This relies on a positive doorX, as
  // both names and order follow the sign of x. With the default 2.5 the 4.8-wide boxes span -4.9
  // to -0.1 and 0.1 to 4.9, leaving a gap of 0.2 at the centre.
  for (float x : {-doorX, doorX}) {
    tv::GameObject* d = tv::GameObject::Create(x < 0 ? "LeftDoor" : "RightDoor", pair->transform());
    d->layer = kDoor;
    d->transform()->SetLocalPosition({x, 1, 0});
    auto* box = d->AddComponent<tv::BoxCollider>();
    box->size = {4.8f, 3, 0.4f};
    box->isTrigger = true;
    door->doorsColliders.push_back(box);
  }
  return door;
}

HubListener* SquadScene::Listener() {
  // One listener object serves all subscriptions of the scene. It is made on first use, and again
  // if the reference has since become empty.
  if (tv::GameObject* go = listener_.get()) return go->GetComponent<HubListener>();
  tv::GameObject* go = tv::GameObject::Create("HubListener");
  listener_ = go;
  return go->AddComponent<HubListener>();
}

// Writes the state directly, so no transition code runs and nothing is announced by this call.
void SquadScene::EnterGame() { Corvane::UIManager::gameState = Corvane::UIManager::GameState::GAME; }

}  // namespace squadtest
