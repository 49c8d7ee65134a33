// The combat side of the gameplay scene: the arrow clean-up, the enemy
// groups of the road pieces, and the fortress with its boss group, gates, fireworks, flag, boss
// figure and dance area.

#include "game/combat/combat_pieces.h"

#include <cmath>
#include <memory>
#include <string>

#include "game/audio/sound_play_time.h"
#include "game/combat/arrow_launch.h"
#include "game/combat/boss_controller.h"
#include "game/combat/boss_fight.h"
#include "game/combat/combat_links.h"
#include "game/combat/enemy.h"
#include "game/combat/group_count_label.h"
#include "game/combat/group_spawner.h"
#include "game/combat/rocket_launch.h"
#include "game/level/piece_kind.h"
#include "platform/media/animator.h"
#include "platform/media/material.h"
#include "platform/media/particle_system.h"
#include "platform/media/renderer.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace combat {
namespace {

// Charge and walk figures of the fight.
constexpr float kEnemyDetection = 12;
constexpr float kEnemySpeed = 9;
// This and the speed below replace BossFight's defaults of 30 and 5.
constexpr float kBossDetection = 36;
constexpr float kBossSpeed = 6;
// Collider, label and perch heights are derived from this as well as the figure's size: at 1.6 the
// figure's centre lies 0.8 above the ground.
constexpr float kBossScale = 1.6f;

// Gives a layer index for an object's layer field. An unknown name falls back to layer 0 instead
// of storing a negative index.
int Layer(const char* name) {
  const int l = tv::LayerMask::NameToLayer(name);
  return l >= 0 ? l : 0;
}
// Gives a bit mask for physics queries, which is not interchangeable with the index from Layer().
int MaskOf(const char* name) { return tv::LayerMask::GetMask({name}); }

// A figure's moves: "State" 0 stands, 1 runs; the fight, dance and flight are played by name.
std::shared_ptr<tv::AnimatorController> FighterController() {
  // Built on first use and shared by the enemies, the bosses and the figure on the rampart, so a
  // change to a state reaches all three.
  static std::shared_ptr<tv::AnimatorController> c = [] {
    auto ctl = std::make_shared<tv::AnimatorController>();
    // BossFight plays "Punchright" and "BossDance" by these exact strings, so renaming a state
    // here breaks those calls without a compile error.
    ctl->AddState("Idle", 1.0f)
        .AddState("Run", 0.6f)
        .AddState("Punchright", 0.8f, true)
        .AddState("BossDance", 1.2f)
        .AddState("FloatFly", 0.6f)
        .AddState("FallDown", 0.8f, false);
    ctl->WhenInt("State", 0, "Idle").WhenInt("State", 1, "Run");
    ctl->Hold("Punchright").Hold("BossDance").Hold("FloatFly").Hold("FallDown");
    ctl->defaultState = "Idle";
    return ctl;
  }();
  return c;
}

std::shared_ptr<tv::Material> Colored(const char* name, tv::Color c) {
  auto m = tv::Material::Create(name, c);
  return m;
}

// Builds either a repeating firework or a single puff, depending on loop. A single puff does not
// start by itself: other code has to call Play, as BossFight::Kill does for the explosion.
tv::ParticleSystem* Burst(const char* name, tv::Transform* parent, tv::Color color, int count, bool loop) {
  tv::GameObject* go = tv::GameObject::Create(name, parent);
  auto* p = go->AddComponent<tv::ParticleSystem>();
  p->playOnAwake = loop;
  p->loop = loop;
  p->duration = loop ? 0.9f : 0.5f;
  // With no steady emission, the particles come from the burst alone.
  p->emissionRate = 0;
  p->burstCount = count;
  p->startColor = color;
  p->startLifetime = loop ? 1.1f : 0.8f;
  p->startSpeed = loop ? 7 : 4;
  p->startSize = loop ? 0.35f : 0.3f;
  p->speedVariation = 0.6f;
  p->gravityModifier = 0.5f;
  p->fadeOut = true;
  // A looping burst repeats after 0.9 seconds while its particles live 1.1, so two bursts overlap
  // for a moment. A count of 28 therefore needs room for 56.
  p->maxParticles = count * (loop ? 2 : 1);
  return p;
}

// A child drawn with `mesh` in material `m`.
tv::GameObject* MeshObject(const char* name, tv::Transform* parent, const char* mesh, std::shared_ptr<tv::Material> m,
                           tv::Vec3 localPos, tv::Vec3 scale) {
  return pieces::MakeMesh(parent, name, mesh, std::move(m), localPos, scale);
}

// One enemy: tag "Enemy", a trigger collider on the Enemy layer, its figure and animation.
tv::GameObject* EnemyTemplate() {
  // The reference yields null once the template has been destroyed, and the next call then builds
  // a fresh one.
  static tv::Ref<tv::GameObject> cached;
  if (tv::GameObject* t = cached.get()) return t;
  tv::GameObject* root = tv::GameObject::CreateTemplate("Enemy");
  root->tag = "Enemy";
  root->layer = Layer("Enemy");
  auto* col = root->AddComponent<tv::SphereCollider>();
  col->radius = 0.35f;
  col->center = tv::Vec3(0, 0.5f, 0);
  col->isTrigger = true;
  // The figure is a child of its own, so turning it around leaves the root's axes and collider
  // alone.
  tv::GameObject* figure =
      MeshObject("Figure", root->transform(), "enemy", Colored("EnemyBody", tv::Color(0.88f, 0.2f, 0.18f, 1)),
                 tv::Vec3(0, 0.5f, 0), tv::Vec3(1));
  figure->transform()->SetLocalEulerAngles(tv::Vec3(0, 180, 0));  // facing the squad
  auto* anim = figure->AddComponent<tv::Animator>();
  anim->SetController(FighterController());
  Enemy* e = root->AddComponent<Enemy>();
  e->runnersLayer = MaskOf("Runner");
  e->detectionDistance = kEnemyDetection;
  e->moveSpeed = kEnemySpeed;
  e->animator = anim;
  cached = root;
  return root;
}

// One boss enemy: larger, its own colour, tag "BossEnemy", with its death explosion.
tv::GameObject* BossTemplate(const std::map<std::string, SoundPlayerSpec>& soundPlayers) {
  // While the cached template lives, the sound specs of the call that built it stay in force and
  // later arguments are not read.
  static tv::Ref<tv::GameObject> cached;
  if (tv::GameObject* t = cached.get()) return t;
  tv::GameObject* root = tv::GameObject::CreateTemplate("Boss");
  root->tag = "BossEnemy";
  root->layer = Layer("BossEnemy");
  auto* col = root->AddComponent<tv::SphereCollider>();
  col->radius = 0.6f;
  col->center = tv::Vec3(0, kBossScale * 0.5f, 0);
  col->isTrigger = true;
  tv::GameObject* figure =
      MeshObject("Figure", root->transform(), "boss", Colored("BossBody", tv::Color(0.55f, 0.28f, 0.85f, 1)),
                 tv::Vec3(0, kBossScale * 0.5f, 0), tv::Vec3(kBossScale));
  auto* anim = figure->AddComponent<tv::Animator>();
  anim->SetController(FighterController());
  tv::ParticleSystem* boom = Burst("Explosion", root->transform(), tv::Color(1, 0.4f, 0.1f, 1), 30, false);
  boom->transform()->SetLocalPosition(tv::Vec3(0, 1, 0));
  // Has to stay the first child of the explosion, because BossFight::Kill looks for the renderer
  // to re-skin on child 0.
  tv::ParticleSystem* bits = Burst("Bits", boom->transform(), tv::Color(1, 0.8f, 0.2f, 1), 14, false);
  auto* pr = bits->gameObject()->AddComponent<tv::ParticleSystemRenderer>();
  pr->sharedMaterial = tv::Material::Create("BossBits", tv::Colors::White);
  BossFight* b = root->AddComponent<BossFight>();
  b->animator = anim;
  b->runnersLayer = MaskOf("Runner");
  b->doorOpenLayer = MaskOf("DoorOpen");
  b->detectionDistance = kBossDetection;
  b->moveSpeed = kBossSpeed;
  b->explodeParticle = boom;
  // The order matters: with three entries Kill draws index 0 or 1.
  for (const char* m : {"boss_bits_a", "boss_bits_b", "boss_bits_c"}) {
    auto mat = tv::Material::Create(m, tv::Colors::White);
    mat->shader = "particle";
    b->particleMaterials.push_back(mat);
  }
  // The player goes on the root because CombatLinks::SoundBossFight looks for it on the boss
  // object itself. Without a "bossFight" entry the boss has no such sound.
  if (auto it = soundPlayers.find("bossFight"); it != soundPlayers.end()) SoundPlayTime::AddTo(root, it->second);
  cached = root;
  return root;
}

// The burst of a group wipe-out.
tv::GameObject* SplashTemplate() {
  static tv::Ref<tv::GameObject> cached;
  if (tv::GameObject* t = cached.get()) return t;
  tv::GameObject* root = tv::GameObject::CreateTemplate("Splash");
  Burst("SplashBurst", root->transform(), tv::Color(0.9f, 0.15f, 0.1f, 1), 10, false);
  // The root carries a system of its own beside the child's, 12 particles here and 10 there, and
  // neither plays on awake.
  auto* p = root->AddComponent<tv::ParticleSystem>();
  p->playOnAwake = false;
  p->loop = false;
  p->burstCount = 12;
  p->emissionRate = 0;
  p->startColor = tv::Color(0.95f, 0.2f, 0.15f, 1);
  p->startSpeed = 5;
  p->startLifetime = 0.7f;
  p->gravityModifier = 0.8f;
  p->fadeOut = true;
  p->maxParticles = 12;
  cached = root;
  return root;
}

// Spreads a container's children over a spiral around their own spot, once each, so a group made
// of copies of one template does not stand in one place.
class CrowdLayout : public tv::Behaviour<CrowdLayout> {
 public:
  float spacing = 0.9f;
  void Update() override {
    tv::Transform* t = transform();
    const int n = t->childCount();
    // The count drops when a child dies or a boss leaves the container to charge. Lowering the
    // mark lets children that arrive later be placed, while those already standing are not moved.
    if (n < laidOut_) laidOut_ = n;
    // Only new indexes are handled, since the offset is added to the child's position and a second
    // pass would push it out again.
    for (int i = laidOut_; i < n; ++i) {
      tv::Transform* c = t->GetChild(i);
      // Each child turns 137.5 degrees further than the last, converted to radians, so the crowd
      // forms no straight spokes. With spacing 0.9, child 0 stays put, child 1 moves out 0.9 and
      // child 4 moves out 1.8.
      const float theta = 137.5f * 0.017453292f * float(i);
      const float r = spacing * std::sqrt(float(i));
      c->SetLocalPosition(c->localPosition() + tv::Vec3(r * std::cos(theta), 0, r * std::sin(theta)));
    }
    laidOut_ = n;
  }

 private:
  int laidOut_ = 0;
};

// Returns null when there is no such child, which callers must test; t itself must not be null.
tv::Transform* Child(tv::Transform* t, const char* name) {
  tv::Transform* c = t->Find(name);
  return c;
}

}  // namespace

// A projectile: a trigger collider and a kinematic body, so it touches enemies and obstacles.
tv::GameObject* ProjectileTemplate(const char* name, const char* mesh, tv::Color color, tv::Vec3 scale, float radius,
                                   const char* tag) {
  // Builds a new template on every call; the caching is left to the two functions below.
  tv::GameObject* root = tv::GameObject::CreateTemplate(name);
  root->tag = tag;
  MeshObject("Model", root->transform(), mesh, Colored(name, color), tv::Vec3(0), scale);
  auto* col = root->AddComponent<tv::SphereCollider>();
  col->radius = radius;
  col->isTrigger = true;
  auto* body = root->AddComponent<tv::Rigidbody>();
  // Physics neither pushes nor drops a kinematic body, so a projectile moves only when code moves
  // it.
  body->isKinematic = true;
  body->useGravity = false;
  return root;
}

tv::GameObject* RocketTemplate() {
  static tv::Ref<tv::GameObject> cached;
  if (!cached) cached = ProjectileTemplate("Rocket", "rocket", tv::Color(0.85f, 0.2f, 0.15f, 1), tv::Vec3(1), 0.45f, "Rocket");
  return cached.get();
}

tv::GameObject* ArrowTemplate() {
  static tv::Ref<tv::GameObject> cached;
  if (!cached) cached = ProjectileTemplate("Arrow", "arrow", tv::Color(0.55f, 0.38f, 0.2f, 1), tv::Vec3(1), 0.3f, "Arrow");
  return cached.get();
}

// Accepts a null squad root, in which case the launchers are created without a parent and their
// offset of 1.5 is a world height.
void SetupCombat(tv::GameObject* squadRoot) {
  // The launchers ride with the squad, a little above the runners.
  tv::GameObject* go = tv::GameObject::Create("ArrowLaunch", squadRoot ? squadRoot->transform() : nullptr);
  go->transform()->SetLocalPosition(tv::Vec3(0, 1.5f, 0));
  go->AddComponent<ArrowLaunch>()->projectile = ArrowTemplate();
  tv::GameObject* rockets = tv::GameObject::Create("RocketLaunch", squadRoot ? squadRoot->transform() : nullptr);
  rockets->transform()->SetLocalPosition(tv::Vec3(0, 1.5f, 0));
  rockets->AddComponent<RocketLaunch>()->projectile = RocketTemplate();
  // Stored as a function, so the splash template is not built until something asks for it.
  CombatLinks::splashTemplate = [] { return SplashTemplate(); };
}

void SetupEnemyGroup(tv::GameObject* piece, int amount, float radius) {
  tv::GameObject* container = tv::GameObject::Create("Enemies", piece->transform());
  auto* layout = container->AddComponent<CrowdLayout>();
  // The spiral's outermost child lies at spacing times the root of amount - 1, so dividing by the
  // root of amount keeps the group within radius. For 25 enemies and radius 5 the spacing is 1 and
  // the last stands at about 4.9. The floor of 0.5 wins for dense groups: 100 enemies in radius 3
  // would get 0.3, so they spread to almost 5 instead. The inner maximum avoids dividing by zero.
  layout->spacing = std::max(0.5f, radius / std::sqrt(float(std::max(amount, 1))));
  auto* spawner = piece->AddComponent<GroupSpawner>();
  spawner->objectToSpawn = EnemyTemplate();
  spawner->amount = amount;
  // Enemies are spawned into the container, not the piece, so CrowdLayout moves them and nothing
  // else.
  spawner->parent = container->transform();
  GroupCountLabel::AddTo(piece, container->transform(), tv::Vec3(0, 2.4f, 0), 2.4f);
}

// Finds the fortress's parts by name under the piece, builds the remaining ones and hands them to
// BossController. Absent gates or dance area are replaced by fixed depths, so the things placed
// relative to them still get a position.
void SetupFortress(tv::GameObject* piece, tv::Color color, const std::map<std::string, SoundPlayerSpec>& soundPlayers) {
  tv::Transform* t = piece->transform();
  auto* f = piece->AddComponent<BossController>();
  f->objectToSpawn = BossTemplate(soundPlayers);
  // The boss group waits behind the gates (bosses stand 10 deep in their container).
  tv::Transform* gates = Child(t, "Gates");
  const float gateZ = gates ? gates->localPosition().z : 34.0f;
  tv::Transform* group = t->Find("BossArea") ? Child(t->Find("BossArea"), "BossGroup") : nullptr;
  // From here on group is never null.
  if (!group) group = tv::GameObject::Create("BossGroup", t)->transform();
  // With gates at depth 34 the container goes to 27, and bosses standing 10 deep in it end up at
  // 37, 3 behind the gates. The point is converted to world space because the group may hang under
  // BossArea, which can have an offset of its own.
  group->SetPosition(piece->transform()->TransformPoint(tv::Vec3(0, 0, gateZ + 3 - 10)));
  group->gameObject()->AddComponent<CrowdLayout>()->spacing = 1.1f;
  f->parent = group;
  // The label is also given the boss list because a charging boss leaves the container in
  // StartMoving, yet stays listed until it is destroyed.
  if (tv::Transform* above = group->parent())
    GroupCountLabel::AddTo(above->gameObject(), group, group->localPosition() + tv::Vec3(0, kBossScale + 1.6f, 0),
                           kBossScale + 1.6f)
        ->list = &BossController::bossObjs;
  if (gates) {
    if (tv::Transform* l = Child(gates, "GateLeft")) f->leftDoorFort = l->gameObject();
    if (tv::Transform* r = Child(gates, "GateRight")) f->rightDoorFort = r->gameObject();
  }
  tv::Transform* dance = Child(t, "DanceArea");
  // The rampart, perch, flag and fireworks below are all placed relative to this depth, so moving
  // the dance area moves them along.
  const float danceZ = dance ? dance->localPosition().z : 44.0f;
  if (tv::Transform* keep = Child(t, "Keep")) {
    if (auto* r = keep->gameObject()->GetComponent<tv::MeshRenderer>()) {
      // The skin goes on a material of the fortress's own, so every piece sharing it follows.
      auto m = tv::Material::Create("FortressSkin", r->sharedMaterial ? r->sharedMaterial->color : color);
      m->mainTexture = "fort_0";
      // The renderer is switched to the new material instead of recolouring the old one, which
      // other objects may still be using.
      r->sharedMaterial = m;
      f->fortRend = r;
    }
    // The flag built further down takes the place of this one.
    if (tv::Transform* oldFlag = Child(keep, "Flag")) oldFlag->gameObject()->SetActive(false);
  }
  // A texture's index equals the number in its name, and the keep starts out with entry 0.
  for (int i = 0; i < 5; ++i) f->fortTexture.push_back(tv::Texture::Get("fort_" + std::to_string(i)));

  // The wall the boss figure stands on and the flag host jumps onto; the spot in front of it.
  const auto stone = Colored("Rampart", color * tv::Color(0.85f, 0.85f, 0.85f, 1));
  stone->mainTexture = "fort_wall";
  // Centred at half its height, the wall stands on the ground with its top at 3.7. In depth it
  // runs from danceZ + 2.5 to danceZ + 8, which is 46.5 to 52 for the fallback of 44.
  MeshObject("Rampart", t, "cube", stone, tv::Vec3(0, 1.85f, danceZ + 5.25f), tv::Vec3(10, 3.7f, 5.5f));
  f->doorsetPosition = tv::GameObject::Create("DoorSetPosition", t);
  // One unit in front of the wall's near face.
  f->doorsetPosition->transform()->SetLocalPosition(tv::Vec3(1.5f, 0, danceZ + 1.5f));
  tv::GameObject* perch = tv::GameObject::Create("BossPerch", t);
  // The height is the wall's top plus half the figure, 3.7 + 0.8 = 4.5, so the feet rest on the
  // rampart. Changing the wall's height means changing this too.
  perch->transform()->SetLocalPosition(tv::Vec3(-1.3f, 3.7f + kBossScale * 0.5f, danceZ + 3.5f));
  // A figure without a BossFight component, so it neither hunts runners nor counts as a boss. Its
  // animator is the fortress's, on which BossFight plays the dance when the runners are gone.
  tv::GameObject* fortBoss = MeshObject("FortressBoss", perch->transform(), "boss",
                                        Colored("FortressBossBody", tv::Color(0.42f, 0.2f, 0.7f, 1)), tv::Vec3(0),
                                        tv::Vec3(kBossScale));
  fortBoss->transform()->SetLocalEulerAngles(tv::Vec3(0, 180, 0));
  auto* bossAnim = fortBoss->AddComponent<tv::Animator>();
  bossAnim->SetController(FighterController());
  f->enemyBossAttack = fortBoss;
  f->animator = bossAnim;

  // The flag on top of the keep, raised by the victory.
  tv::GameObject* pole = tv::GameObject::Create("FlagPole", t);
  pole->transform()->SetLocalPosition(tv::Vec3(0, 3.6f, danceZ + 12));
  f->fortFlag = MeshObject("FortFlag", pole->transform(), "flag", Colored("FortFlag", tv::Color(0.9f, 0.15f, 0.15f, 1)),
                           tv::Vec3(0), tv::Vec3(2.4f, 3, 1));

  // Fireworks left and right of the keep; the right one has a second burst on its first child.
  for (int side : {-1, 1}) {
    // The side doubles as the sign of the x offset, giving -5.5 and 5.5. As a looping burst, it
    // plays on awake.
    tv::ParticleSystem* fx = Burst(side < 0 ? "FireworksLeft" : "FireworksRight", t,
                                   side < 0 ? tv::Color(1, 0.85f, 0.2f, 1) : tv::Color(0.3f, 0.9f, 1, 1), 28, true);
    fx->transform()->SetLocalPosition(tv::Vec3(side * 5.5f, 8, danceZ + 10));
    if (side > 0) {
      // Has to be the first child of the right firework: the sound set-up below and
      // CombatLinks::PlayRocketBlasts both reach it as child 0.
      tv::ParticleSystem* second = Burst("FireworksSecond", fx->transform(), tv::Color(1, 0.4f, 0.8f, 1), 24, true);
      second->transform()->SetLocalPosition(tv::Vec3(-2, 2, 0));
    }
    if (auto it = soundPlayers.find("fireworks"); it != soundPlayers.end()) {
      SoundPlayTime::AddTo(fx->gameObject(), it->second);
      if (side > 0) SoundPlayTime::AddTo(fx->transform()->GetChild(0)->gameObject(), it->second);
    }
    // Kept inactive until needed; BossFight's game-over step switches both sides on through the
    // fields assigned next.
    fx->gameObject()->SetActive(false);
    (side < 0 ? f->blastEffectleft : f->blastEffectright) = fx->gameObject();
  }
}

}  // namespace combat
