#include "game/squad/runner.h"

#include <algorithm>

#include "game/flow/game_events.h"
#include "game/flow/static_state.h"
#include "game/flow/ui_manager.h"
#include "game/squad/squad_shared.h"
#include "game/squad/squad_events.h"
#include "game/squad/squad_media.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/physics/geometry.h"

using Corvane::UIManager;

bool Runner::isAttacking = false;
bool Runner::isRunnerDestroyed = false;
std::vector<tv::Ref<tv::GameObject>> Runner::runnerObjs;
bool Runner::isShieldOn = false;
tv::Ref<Runner> Runner::instance;
bool Runner::isKeyCollected = false;

namespace {
constexpr tv::Color Rgb8(int r, int g, int b) { return tv::Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }
// The effect and the particle system on its first child take the colour together.
void SetStartColorWithFirstChild(tv::ParticleSystem& p, tv::Color color) {
  p.startColor = color;
  tv::Transform* t = p.transform();
  if (t->childCount() > 0)
    if (auto* child = t->GetChild(0)->gameObject()->GetComponent<tv::ParticleSystem>()) child->startColor = color;
}

// What a query would still report of a collider gathered earlier in the frame: enabled, not on
// its way out, and neither it nor any ancestor inactive or destroyed since.
bool StillQueryable(const tv::Collider& c) {
  if (!c.enabled() || c.pendingDestroy()) return false;
  for (const tv::Transform* t = c.transform(); t; t = t->parent()) {
    const tv::GameObject* go = t->gameObject();
    if (!go->activeSelf() || go->pendingDestroy()) return false;
  }
  return true;
}

// The particle renderer on the effect or below it draws with the material.
void SetParticleMaterial(tv::ParticleSystem& p, const std::shared_ptr<tv::Material>& m) {
  if (auto* r = p.gameObject()->GetComponentInChildren<tv::ParticleSystemRenderer>(true)) r->SetSharedMaterial(m);
}
}  // namespace

const std::array<tv::Color, 8> Runner::kSquadColors = {
    Rgb8(126, 188, 10), Rgb8(34, 82, 240),  Rgb8(220, 71, 121), Rgb8(233, 152, 24),
    Rgb8(1, 125, 221),  Rgb8(188, 0, 159),  Rgb8(144, 55, 223), Rgb8(0, 147, 69)};

void Runner::ResetStatics() {
  isAttacking = false;
  isRunnerDestroyed = false;
  runnerObjs.clear();
  isShieldOn = false;
  instance = nullptr;
  isKeyCollected = false;
  // The shared scan's frame stamp: a fresh engine counts frames from 0 again, and its runners'
  // parent may sit where the last one did.
  enemyCandidates_.frame = UINT64_MAX;
  enemyCandidates_.parent = nullptr;
  enemyCandidates_.count = 0;
  enemyCandidates_.colliders.fill(nullptr);
  listedTargets_.sorted.clear();
  listedTargets_.listSize = 0;
}
const bool kStatics = game::RegisterStaticReset("Runner", &Runner::ResetStatics);

Runner::Runner() : red(Rgb8(255, 5, 0)) {}

void Runner::RemapRefs(const tv::CloneMap& map) {
  map.Remap(animator);
  map.Remap(collider);
  map.Remap(renderer);
  map.Remap(explodeParticles);
  map.Remap(explodeParticles2);
  map.Remap(parnet);
}

void Runner::Awake() {
  instance = this;
  parnet = transform()->parent();
  // Door runners are listed once the crowd grows past what was reserved; keep that off the frame.
  if (runnerObjs.capacity() < 1024) runnerObjs.reserve(1024);
}

void Runner::Start() { StartRoutine(ContactRoutine()); }

void Runner::OnDestroy() {
  tv::GameObject* self = gameObject();
  std::erase_if(runnerObjs, [self](const tv::Ref<tv::GameObject>& r) { return r.get() == self || !r; });
}

tv::Routine Runner::ContactRoutine() {
  for (;;) {
    CheckContacts();
    co_await tv::NextFrame();
  }
}

void Runner::CheckContacts() {
  // A runner that died in an earlier frame has left the squad: it touches nothing more. (A falling
  // runner still over its hole would otherwise fall again each frame and test a parent it no longer
  // belongs to, and could declare a squad with a live runner lost.) One that dies during this pass
  // still runs the rest of the pass in order, so a saw and the key touched together count the key;
  // it dies only once.
  if (isDead) return;
  tv::Collider* col = collider.get();
  if (col && !col->enabled()) return;
  const tv::Vec3 pos = transform()->position();

  collideno = tv::Physics::OverlapSphereNonAlloc(pos, 0.1f, collidedObject, obstaclesLayer);
  if (collideno > 0 && !isShieldOn) {
    isRunnerDestroyed = true;
    PlayRunnerDeadSound();
    Explode(false);
  }

  collidenoKey = tv::Physics::OverlapSphereNonAlloc(pos, 1.5f, collidedObjectkey, keyRewardLayer);
  if (collidenoKey > 0 && !isKeyCollected) {
    isKeyCollected = true;
    tv::Raise(KeyCollected{});
    if (tv::Collider* key = collidedObjectkey[0].get()) tv::Destroy(key->gameObject());
  }

  collideno = tv::Physics::OverlapSphereNonAlloc(pos, 0.1f, collidedObject, pathHoleLayer);
  if (collideno > 0 && !isShieldOn && !isDead) {
    isRunnerDestroyed = true;
    RunnerDestroy();
  }

  collideno = tv::Physics::OverlapSphereNonAlloc(pos, 0.1f, collidedObject, doorOpenLayer);
  if (collideno > 0 && !isShieldOn) tv::Raise(OpenFortressGates{});

  collidenoEnemy = ScanEnemies(pos);
  if (collidenoEnemy >= 1) {
    // The buffer is never cleared: slots past this scan's hits still hold earlier finds.
    for (const tv::Ref<tv::Collider>& slot : collidedObjEnemy) {
      if (!slot.get()) continue;
      if (ListTarget(slot)) SquadShared::splashParticlesPlayed = false;
    }
  }
}

// Every runner looks 40 units around itself for enemies. A query of 40 units reaches the whole
// crowd, and the physics grid walks every collider in reach before it looks at layers, so a query
// per runner costs the crowd's size and the frame grows with its square. Instead the first runner
// to scan in a frame gathers the enemies within 40 units of any runner (one query around the squad's
// centre, widened by the farthest runner), and each runner keeps those that touch its own 40-unit
// sphere, in the same order a query of its own would give (creation order). The candidates are
// tested at their current place; a query reads the grid as of its last sync, so an enemy exactly
// on the edge may be listed a frame sooner or later. A runner outside its squad, or a frame with
// more enemies in reach than the candidate list holds, falls back to a query of its own.
Runner::EnemyCandidates Runner::enemyCandidates_;
Runner::ListedTargets Runner::listedTargets_;

namespace {
bool HandleLess(const tv::Handle& a, const tv::Handle& b) {
  return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}
}  // namespace

// Adds a live enemy collider to the arrow target list unless it is listed; true when it was added.
// A live collider's handle is its identity, so the sorted handles answer "listed?" exactly.
bool Runner::ListTarget(const tv::Ref<tv::Collider>& enemy) {
  std::vector<tv::Ref<tv::Collider>>& targets = SquadShared::arrowTargets;
  ListedTargets& l = listedTargets_;
  if (l.listSize != targets.size()) {
    l.sorted.clear();
    for (const tv::Ref<tv::Collider>& t : targets) l.sorted.push_back(t.handle());
    std::sort(l.sorted.begin(), l.sorted.end(), HandleLess);
    l.listSize = targets.size();
  }
  const tv::Handle h = enemy.handle();
  auto it = std::lower_bound(l.sorted.begin(), l.sorted.end(), h, HandleLess);
  if (it != l.sorted.end() && *it == h) return false;
  if (l.sorted.capacity() < 1024) l.sorted.reserve(1024);
  it = std::lower_bound(l.sorted.begin(), l.sorted.end(), h, HandleLess);
  l.sorted.insert(it, h);
  targets.push_back(enemy);
  l.listSize = targets.size();
  return true;
}

int Runner::ScanEnemies(const tv::Vec3& pos) {
  constexpr float kScan = 40.0f;
  const tv::Transform* parent = transform()->parent();
  EnemyCandidates& c = enemyCandidates_;
  const uint64_t frame = tv::Time::frameCount();
  if (parent && (c.frame != frame || c.mask != int(enemylayer) || c.parent != parent)) {
    c.frame = frame;
    c.mask = enemylayer;
    c.parent = parent;
    c.centre = parent->position();
    float reach = 0;
    for (const tv::Transform* r : parent->children()) reach = std::max(reach, tv::Distance(r->position(), c.centre));
    // A little slack for runners that move between now and their own scan this frame.
    c.reach = reach + 0.5f;
    c.count = tv::Physics::OverlapSphereNonAlloc(c.centre, kScan + c.reach, c.colliders, enemylayer);
    for (int i = 0; i < c.count; ++i)
      if (const tv::Collider* e = c.colliders[size_t(i)].get()) c.shapes[size_t(i)] = e->ComputeWorldShape();
  }
  const bool covered = parent && c.count < int(c.colliders.size()) && tv::Distance(pos, c.centre) <= c.reach;
  if (!covered) return tv::Physics::OverlapSphereNonAlloc(pos, kScan, collidedObjEnemy, enemylayer);
  int n = 0;
  for (int i = 0; i < c.count && n < int(collidedObjEnemy.size()); ++i) {
    tv::Collider* e = c.colliders[size_t(i)].get();
    if (!e || !StillQueryable(*e)) continue;
    if (tv::geometry::SphereOverlaps(pos, kScan, c.shapes[size_t(i)])) collidedObjEnemy[size_t(n++)] = e;
  }
  return n;
}

void Runner::PlayRunnerDeadSound() {
  if (isRunnerDeadSound) return;
  isRunnerDeadSound = true;
  tv::Raise(PlaySound{"RunnerDead"});
}

void Runner::DeclareGameOverIfLast(tv::Transform* parent) {
  if (parent && parent->childCount() <= 1 && UIManager::setGameoverDelegate.HasListeners())
    UIManager::setGameoverDelegate.Invoke();
}

void Runner::Explode(bool emitMultiColors) {
  isDead = true;
  if (tv::Collider* c = collider.get()) c->SetEnabled(false);
  if (tv::Renderer* r = renderer.get()) r->SetEnabled(false);
  DeclareGameOverIfLast(transform()->parent());
  // Leaves the squad now (the count drops at once) and stays where it is in the world.
  transform()->SetParent(nullptr, true);
  tv::ParticleSystem* first = explodeParticles.get();
  if (emitMultiColors && first) {
    if (!colorIndex) {
      colorIndex = true;
      randomIndex = tv::Random::Range(0, int(playerColors.size()));
    }
    playerColors[0] = red;
    playerColors[1] = first->startColor;
    SetStartColorWithFirstChild(*first, playerColors[size_t(randomIndex)]);
  }
  if (tv::ParticleSystem* second = explodeParticles2.get(); second && !particleMaterials.empty()) {
    // The last material is never drawn (one material: index 0).
    const int index = tv::Random::Range(0, std::max(int(particleMaterials.size()) - 1, 0));
    SetParticleMaterial(*second, particleMaterials[size_t(index)]);
  }
  if (first) first->Play();
  if (tv::ParticleSystem* second = explodeParticles2.get()) second->Play();
  tv::Destroy(gameObject(), 3.0f);
}

void Runner::RunnerDestroy() {
  isDead = true;
  squad_media::MoveLocalY(transform(), -5.0f, 1.0f);
  DeclareGameOverIfLast(parnet.get());
  transform()->SetParent(nullptr, true);
  tv::Destroy(gameObject(), 1.0f);
}

void Runner::StartRunning() {
  if (tv::Animator* a = animator.get()) a->SetInteger("State", 1);
}

void Runner::StopRunning() {
  if (tv::Animator* a = animator.get()) a->SetInteger("State", 0);
}

void Runner::ColorChangeRunner(int color) {
  playerColors[0] = red;
  if (color < 1 || color > 8) return;
  const size_t i = size_t(color - 1);
  if (tv::Renderer* r = renderer.get(); r && r->sharedMaterial && i < runnerColorTextures.size())
    r->sharedMaterial->SetMainTexture(runnerColorTextures[i].get());
  if (tv::ParticleSystem* p = explodeParticles.get()) SetStartColorWithFirstChild(*p, kSquadColors[i]);
  if (instance) UpdateColorRunner(kSquadColors[i]);
}

void Runner::UpdateColorRunner(tv::Color color) {
  Runner* latest = instance.get();
  if (!latest) return;
  tv::Transform* parent = latest->transform()->parent();
  if (!parent) return;
  for (tv::Transform* child : parent->children()) {
    Runner* r = child->gameObject()->GetComponent<Runner>();
    if (!r) continue;
    if (tv::ParticleSystem* p = r->explodeParticles.get()) p->startColor = color;
    if (tv::ParticleSystem* p = r->explodeParticles2.get()) p->startColor = color;
  }
}
