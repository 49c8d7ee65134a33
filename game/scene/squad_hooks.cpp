// The squad's side of the gameplay scene: the components on the squad root, the runners' parent and
// the camera, the runner template, the count label and the shield bubble.
//
// Values read from assets/game.json, section "squad" (every key optional):
//   moveCoefficient   world units of sideways offset per unit of slide value     (10)
//   platformWidth     road width the squad stays within                         (road.width, else 10)
//   slideCoefficient  [x, y] slide gain per screen width / height               ([1, 1])
//   smoothFactor      camera smoothing time, seconds                            (0.3)
//   startRunners      runners placed in the scene at load                       (1)
//   radiusFactor      spiral spacing before the first run starts                (0.3)
//   angleFactor       golden-angle multiplier before the first run starts       (1)
//   runnerRadius      radius of a runner's own collider                         (0.25)
// Layers come from the "layers" section by name: Runner, Obstacle, PathHole, Enemy, DoorOpen,
// KeyReward, Door, BossArea, TargetEnd, FinishLine.

#include <memory>
#include <string>

#include "game/economy/player_manager.h"
#include "game/scene/scene_hooks.h"
#include "game/squad/camera_follow.h"
#include "game/squad/runner.h"
#include "game/squad/slide_input.h"
#include "game/squad/squad_animator.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_detection.h"
#include "game/squad/squad_formation.h"
#include "platform/media/animator.h"
#include "platform/media/material.h"
#include "platform/media/particle_system.h"
#include "platform/media/renderer.h"
#include "platform/media/text_label_3d.h"
#include "platform/physics/physics.h"

namespace scene {
namespace {

struct SquadSettings {
  float moveCoefficient = 10;
  float platformWidth = 10;
  tv::Vec2 slideCoefficient{1, 1};
  float smoothFactor = 0.3f;
  int startRunners = 1;
  float radiusFactor = 0.3f;
  float angleFactor = 1;
  float runnerRadius = 0.25f;
};

SquadSettings ReadSettings(const data::JsonReader& root) {
  SquadSettings s;
  if (root.Has("road") && root["road"].Has("width")) s.platformWidth = root["road"]["width"].Float(0.1, 1000);
  if (!root.Has("squad")) return s;
  const data::JsonReader q = root["squad"];
  q.OnlyKeys({"moveCoefficient", "platformWidth", "slideCoefficient", "smoothFactor", "startRunners", "radiusFactor",
              "angleFactor", "runnerRadius"});
  if (q.Has("moveCoefficient")) s.moveCoefficient = q["moveCoefficient"].Float(0, 1000);
  if (q.Has("platformWidth")) s.platformWidth = q["platformWidth"].Float(0.1, 1000);
  if (q.Has("slideCoefficient")) {
    const data::JsonReader v = q["slideCoefficient"];
    if (!v.json().is_array() || v.size() != 2) v.Fail("expected [x, y]");
    s.slideCoefficient = {v[0].Float(-100, 100), v[1].Float(-100, 100)};
  }
  if (q.Has("smoothFactor")) s.smoothFactor = q["smoothFactor"].Float(0, 60);
  if (q.Has("startRunners")) s.startRunners = q["startRunners"].Int(0, 1000);
  if (q.Has("radiusFactor")) s.radiusFactor = q["radiusFactor"].Float(0.001, 100);
  if (q.Has("angleFactor")) s.angleFactor = q["angleFactor"].Float(-100, 100);
  if (q.Has("runnerRadius")) s.runnerRadius = q["runnerRadius"].Float(0.01, 10);
  return s;
}

int Layer(const char* name) { return tv::LayerMask::NameToLayer(name); }
int MaskOf(const char* name) { return tv::LayerMask::GetMask({name}); }

std::shared_ptr<tv::AnimatorController> RunnerController() {
  static std::shared_ptr<tv::AnimatorController> c = [] {
    auto ctl = std::make_shared<tv::AnimatorController>();
    ctl->AddState("Idle", 1.0f)
        .AddState("Run", 0.6f)
        .AddState("Punchright", 0.8f, false, "Idle")
        .AddState("Dance", 1.2f)
        .AddState("Kick", 0.6f, false);
    ctl->WhenInt("State", 0, "Idle").WhenInt("State", 1, "Run");
    // The victory's dance and kick stay while the state machine restarts the run every frame.
    ctl->Hold("Dance").Hold("Kick");
    ctl->defaultState = "Idle";
    return ctl;
  }();
  return c;
}

tv::ParticleSystem* MakeBurst(const char* name, tv::Transform* parent, tv::Color color, int count) {
  tv::GameObject* go = tv::GameObject::Create(name, parent);
  auto* p = go->AddComponent<tv::ParticleSystem>();
  p->playOnAwake = false;
  p->loop = false;
  p->duration = 0.5f;
  p->emissionRate = 0;
  p->burstCount = count;
  p->startColor = color;
  p->startLifetime = 0.8f;
  p->startSpeed = 4;
  p->startSize = 0.25f;
  p->speedVariation = 0.5f;
  p->gravityModifier = 0.6f;
  p->fadeOut = true;
  p->maxParticles = count;
  return p;
}

// The runner template: root with Runner, collider and body renderer; child 0 the figure with its
// animation controller; child 1 the death effect (its first child the second particle system).
// Built once per engine and kept across reloads, so a colour set on it holds for later copies.
tv::GameObject* RunnerTemplate(const SquadSettings& s) {
  static tv::Ref<tv::GameObject> cached;
  if (tv::GameObject* t = cached.get()) return t;
  tv::GameObject* root = tv::GameObject::CreateTemplate("Runner");
  root->tag = "Runner";
  root->layer = Layer("Runner") >= 0 ? Layer("Runner") : 0;
  auto* col = root->AddComponent<tv::SphereCollider>();
  col->radius = s.runnerRadius;
  col->center = tv::Vec3(0, s.runnerRadius, 0);
  col->isTrigger = true;
  auto* body = root->AddComponent<tv::MeshRenderer>();
  body->mesh = "runner";
  body->sharedMaterial = tv::Material::Create("RunnerMaterial", tv::Color(0.2f, 0.45f, 0.95f, 1));

  tv::GameObject* figure = tv::GameObject::Create("Figure", root->transform());
  auto* anim = figure->AddComponent<tv::Animator>();
  anim->SetController(RunnerController());

  tv::GameObject* death = tv::GameObject::Create("Death", root->transform());
  tv::ParticleSystem* first = MakeBurst("Explode", death->transform(), tv::Color(0.2f, 0.45f, 0.95f, 1), 24);
  tv::ParticleSystem* second = MakeBurst("Explode2", first->transform(), tv::Color(0.2f, 0.45f, 0.95f, 1), 12);
  auto* pr = second->gameObject()->AddComponent<tv::ParticleSystemRenderer>();
  pr->sharedMaterial = tv::Material::Create("RunnerBits", tv::Colors::White);

  Runner* r = root->AddComponent<Runner>();
  r->animator = anim;
  r->collider = col;
  r->renderer = body;
  r->explodeParticles = first;
  r->explodeParticles2 = second;
  r->obstaclesLayer = MaskOf("Obstacle");
  r->pathHoleLayer = MaskOf("PathHole");
  r->enemylayer = MaskOf("Enemy");
  r->doorOpenLayer = MaskOf("DoorOpen");
  r->keyRewardLayer = MaskOf("KeyReward");
  for (const char* m : {"particle_a", "particle_b", "particle_c"}) {
    auto mat = tv::Material::Create(m, tv::Colors::White);
    mat->shader = "particle";
    r->particleMaterials.push_back(mat);
  }
  for (int i = 1; i <= 8; ++i) r->runnerColorTextures.push_back(tv::Texture::Get("runner_" + std::to_string(i)));
  cached = root;
  return root;
}

}  // namespace

void SetupSquad(tv::GameObject* squadRoot, tv::GameObject* runnersParent, tv::GameObject* camera,
                const data::JsonReader& gameConfig) {
  const SquadSettings s = ReadSettings(gameConfig);

  auto* formation = runnersParent->AddComponent<SquadFormation>();
  formation->radiusFactor = s.radiusFactor;
  formation->angleFactor = s.angleFactor;
  formation->runnerPrefab = RunnerTemplate(s)->GetComponent<Runner>();
  formation->danceFortLayer = MaskOf("DanceFort");

  // The count label: its frame is child 0 of the squad root (the state machine shows it at run
  // start); the text sits on the frame's own child.
  tv::GameObject* frame = squadRoot->transform()->childCount() > 0 && squadRoot->transform()->GetChild(0) !=
                                  runnersParent->transform()
                              ? squadRoot->transform()->GetChild(0)->gameObject()
                              : tv::GameObject::Create("SquadAmount", squadRoot->transform());
  tv::GameObject* textGo = tv::GameObject::Create("SquadAmountText", frame->transform());
  auto* label = textGo->AddComponent<tv::TextLabel3D>();
  label->text = "0";
  label->characterSize = 1.2f;
  label->faceCamera = true;
  label->outline = true;
  // A dark plate behind the count keeps it readable over any crowd, in any squad colour.
  label->background = tv::Color(0.05f, 0.07f, 0.12f, 0.62f);
  label->backgroundPadding = 0.22f;
  label->drawOnTop = true;  // the front runners never poke through it
  formation->squadAmountText = label;

  // The shield bubble lives beside the runners' parent, never under it (every child there is a runner).
  // The bubble's scale follows the crowd (0.6 to 1.25); its dome is sized so that scale 1 covers
  // a hundred runners, a low glass dome with its rim on the road.
  tv::GameObject* bubble = tv::GameObject::Create("ShieldBubble", squadRoot->transform());
  tv::GameObject* dome = tv::GameObject::Create("ShieldDome", bubble->transform());
  auto* bubbleRenderer = dome->AddComponent<tv::MeshRenderer>();
  bubbleRenderer->mesh = "shield_dome";
  bubbleRenderer->sharedMaterial = tv::Material::Create("Shield", tv::Color(0.3f, 0.8f, 1.0f, 0.3f));
  dome->transform()->SetLocalScale(tv::Vec3(6.6f, 4.0f, 6.6f));
  bubble->transform()->SetLocalScale(tv::Vec3(0.6f));
  bubble->SetActive(false);
  formation->shieldBubble = bubble;

  auto* detection = runnersParent->AddComponent<SquadDetection>();
  detection->squadFormation = formation;
  detection->doorLayer = MaskOf("Door");
  detection->bossLayer = MaskOf("BossArea");
  detection->targetEnd = MaskOf("TargetEnd");
  detection->finishLine = MaskOf("FinishLine");
  detection->squadAmountText = frame;

  auto* controller = squadRoot->AddComponent<SquadController>();
  controller->squadFormation = formation;
  controller->moveCoefficient = s.moveCoefficient;
  controller->platformWidth = s.platformWidth;

  auto* slide = squadRoot->AddComponent<Corvane::SlideInput>();
  slide->slideCoefficient = s.slideCoefficient;
  controller->slideInputRef = slide;
  tv::Ref<SquadController> ctl(controller);
  slide->onMouseDown.Add([ctl] {
    if (SquadController* c = ctl.get()) c->StoreClickedPosition();
  });
  slide->onMouseDrag.Add([ctl](tv::Vec2 v) {
    if (SquadController* c = ctl.get()) c->GetSlideValue(v);
  });

  auto* animator = squadRoot->AddComponent<SquadAnimator>();
  animator->runnersParent = runnersParent->transform();

  if (camera) {
    auto* follow = camera->AddComponent<CameraFollow>();
    follow->targetObject = squadRoot->transform();
    follow->smoothFactor = s.smoothFactor;
  }

  // Runners placed in the scene: they stand until the run starts and are not door runners.
  formation->AddRunnersCash(s.startRunners);
}

}  // namespace scene
