#include "game/squad/runner.h"

#include <algorithm>
#include <bit>
#include <tuple>

#include "game/flow/game_events.h"
#include "game/flow/static_state.h"
#include "game/flow/ui_manager.h"
#include "game/squad/squad_shared.h"
#include "game/squad/squad_events.h"
#include "game/squad/squad_media.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/physics/crowd_overlap.h"
#include "platform/physics/physics_world.h"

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

// The particle renderer on the effect or below it draws with the material.
void SetParticleMaterial(tv::ParticleSystem& p, const std::shared_ptr<tv::Material>& m) {
  if (auto* r = p.gameObject()->GetComponentInChildren<tv::ParticleSystemRenderer>(true)) r->SetSharedMaterial(m);
}
}  // namespace

// One candidate list of the enemy scan, by the version the crowd query gave it.
struct Runner::CandidateTable {
  static constexpr int kWords = 16;  // EnemySlots::kRowWords
  uint64_t version = 0;  // 0: none
  int count = 0;
  std::array<tv::Ref<tv::Collider>, tv::CrowdOverlap::kMaxCandidates> refs{};
  // Candidates known to be in the arrow target list in `knownGeneration` (one not marked may be
  // listed too: it is looked up when met).
  uint64_t knownGeneration = 0;
  std::array<uint64_t, kWords> known{};
};

// ---- the crowd's view of the frame ----
//
// Every runner checks five things around itself each frame: four small probes (saws, the key, holes,
// the gate trigger) and a 40-unit enemy scan that reaches the whole crowd. Asked runner by runner,
// that is five queries per runner, and the enemy scan alone tests every enemy in reach once per
// runner. The first runner of a squad to check in a frame works the answers out for all the
// squad's runners at once:
//   - a probe around the squad's centre, widened by the farthest runner: when it finds nothing, no
//     runner's own probe of that layer can find anything either;
//   - the 40-unit scan of every runner in one tv::CrowdOverlap (the physics layer's crowd query:
//     each runner's answer is exactly its own query's hit set, as a row of bits over the enemies
//     the crowd can reach);
//   - every runner's position, from its parent's matrix.
// The answers hold while nothing a query reads changes: the frame, every transform (MoveEpoch), the
// objects and components that exist, are active, enabled or on their way out (StateEpoch), the
// watched layers and trigger flags, and the physics grid itself (revision). A runner checks that
// before each of its checks and asks on its own when anything changed; so a runner that dies mid-
// pass, a destroyed enemy group or a moved obstacle are seen exactly as a query would see them.
// After a few rebuilds in one frame (many runners dying at once) the rest of the frame asks runner
// by runner, which bounds the frame at the cost of plain queries.
struct Runner::Crowd {
  static constexpr int kCandidates = 1024;
  static constexpr int kMaxBuildsPerFrame = 4;
  static constexpr float kScan = 40.0f;
  static constexpr std::array<float, 4> kProbeRadius = {0.1f, 1.5f, 0.1f, 0.1f};

  std::vector<Runner*> runners;  // started and not destroyed, in start order

  uint64_t id = 0;  // of the last build
  uint64_t frame = UINT64_MAX;
  int builds = 0;  // in `frame`
  bool valid = false;
  uint64_t moveEpoch = 0, stateEpoch = 0, fieldEpoch = 0, worldRevision = 0;
  bool hitTriggers = false;
  const tv::PhysicsWorld* world = nullptr;
  const tv::Transform* parent = nullptr;
  std::array<int, 5> masks{};  // obstacles, key, hole, gate, enemies

  std::vector<Runner*> members;  // slot -> runner
  std::vector<tv::Vec3> positions;
  tv::Vec3 centre{0};
  float reach = 0;
  std::array<bool, 4> probeEmpty{};
  // The gate check for every member at once (slot order), asked only when a gate trigger lies
  // within the crowd's reach (probeEmpty[3] false) and valid when answered.
  bool gatesValid = false;
  tv::CrowdOverlap gates;

  // The enemy scan for every member at once (slot order), valid when answered.
  bool enemiesValid = false;
  tv::CrowdOverlap enemies;
  // The shared hits cut after the buffer's length, made once per build: the row of every runner
  // with no hits of its own.
  mutable uint64_t sharedCutOf = 0;  // the build it was made for; 0: none
  mutable std::array<uint64_t, 16> sharedCut{};
  mutable int sharedHits = 0;

  // The candidate lists the runners' rows stand for: the last answer's and the one before. A list
  // is reused only after the rows over it are written into their runners' slots.
  std::array<CandidateTable, 2> tables;
  size_t newest = 0;
};

Runner::Crowd Runner::crowd_;

Runner::CandidateTable* Runner::TableOf(uint64_t version) {
  if (version == 0) return nullptr;
  for (CandidateTable& t : crowd_.tables)
    if (t.version == version) return &t;
  return nullptr;
}

// The answer's candidate list becomes the newest table; the older one makes room, its runners'
// rows written into their slots first.
void Runner::KeepTable(const tv::CrowdOverlap& e) {
  Crowd& c = crowd_;
  const uint64_t version = e.listVersion();
  if (c.tables[c.newest].version == version) return;
  const size_t reuse = 1 - c.newest;
  CandidateTable& t = c.tables[reuse];
  if (t.version != 0)
    for (Runner* r : c.runners)
      if (r->collidedObjEnemy.version_ == t.version) r->collidedObjEnemy.Settle();
  t.version = version;
  t.count = e.candidates();
  for (int i = 0; i < t.count; ++i) t.refs[size_t(i)] = e.candidate(i);
  t.knownGeneration = 0;
  t.known = {};
  c.newest = reuse;
}

// ---- the enemy slots ----

namespace {
using Row = std::array<uint64_t, 16>;  // EnemySlots::kRowWords

// Bit counts without a library call (the build targets no particular processor, and the
// compiler's popcount is a call there).
constexpr uint64_t ByteCounts(uint64_t b) {
  uint64_t x = b - ((b >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  return (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
}
constexpr int Pop(uint64_t b) { return int((ByteCounts(b) * 0x0101010101010101u) >> 56); }

// The lowest k set bits of b (0 <= k <= Pop(b)).
uint64_t LowestBits(uint64_t b, int k) {
  if (k <= 0) return 0;
  // Byte i of `upTo`: the set bits in bytes 0..i. The k-th set bit lies in the first byte whose
  // count reaches k.
  const uint64_t upTo = ByteCounts(b) * 0x0101010101010101u;
  int byte = 0;
  while (byte < 7 && int((upTo >> (8 * byte)) & 0xff) < k) ++byte;
  int need = k - (byte ? int((upTo >> (8 * (byte - 1))) & 0xff) : 0);
  uint64_t bits = b >> (8 * byte);
  for (; need > 1; --need) bits &= bits - 1;
  const int last = 8 * byte + std::countr_zero(bits);
  return last == 63 ? b : b & ((uint64_t(2) << last) - 1);
}

// Writes the slots [from, to) of a row's hits (the hits in bit order, slot k the k-th) into `out`.
template <class Refs, class Out>
void WriteRowSlots(const Refs& refs, const uint64_t* row, int words, size_t from, size_t to, Out& out) {
  size_t k = 0;
  for (int w = 0; w < words && k < to; ++w) {
    uint64_t bits = row[w];
    const size_t n = size_t(Pop(bits));
    if (k + n <= from) {
      k += n;
      continue;
    }
    for (; bits && k < to; bits &= bits - 1, ++k)
      if (k >= from) out[k] = refs[size_t(w * 64 + std::countr_zero(bits))];
  }
}
}  // namespace

Runner::EnemySlots::EnemySlots(const EnemySlots& o) : held_(o.held_) {
  if (const CandidateTable* t = TableOf(o.version_))
    WriteRowSlots(t->refs, o.row_.data(), o.words_, 0, size_t(o.hits_), held_);
}

Runner::EnemySlots& Runner::EnemySlots::operator=(const EnemySlots& o) {
  if (this == &o) return *this;
  std::array<tv::Ref<tv::Collider>, kSize> slots = o.held_;
  if (const CandidateTable* t = TableOf(o.version_))
    WriteRowSlots(t->refs, o.row_.data(), o.words_, 0, size_t(o.hits_), slots);
  held_ = slots;
  version_ = 0;
  knownVersion_ = 0;
  hits_ = 0;
  words_ = 0;
  return *this;
}

tv::Ref<tv::Collider> Runner::EnemySlots::operator[](size_t k) const {
  if (k < size_t(hits_))
    if (const CandidateTable* t = TableOf(version_)) {
      std::array<tv::Ref<tv::Collider>, kSize> one{};
      WriteRowSlots(t->refs, row_.data(), words_, k, k + 1, one);
      return one[k];
    }
  return held_[k];
}

void Runner::EnemySlots::Write(size_t from, size_t to) {
  if (const CandidateTable* t = TableOf(version_)) WriteRowSlots(t->refs, row_.data(), words_, from, to, held_);
}

void Runner::EnemySlots::Settle() {
  if (version_ == 0) return;
  Write(0, size_t(hits_));
  version_ = 0;
  knownVersion_ = 0;
  hits_ = 0;
  words_ = 0;
}

namespace {
uint64_t g_nextCrowdId = 0;
}  // namespace

void Runner::ResetCrowd() {
  Crowd& c = crowd_;
  for (Runner* r : c.runners) r->collidedObjEnemy.Settle();
  c.runners.clear();
  c.valid = false;
  c.frame = UINT64_MAX;
  c.parent = nullptr;
  c.world = nullptr;
  c.members.clear();
  c.positions.clear();
  c.enemiesValid = false;
  c.gatesValid = false;
  c.sharedCutOf = 0;
}

void Runner::BuildCrowd(Runner& first) {
  Crowd& c = crowd_;
  const uint64_t frame = tv::Time::frameCount();
  if (c.frame != frame) {
    c.frame = frame;
    c.builds = 0;
  }
  c.valid = false;
  tv::Transform* parent = first.transform()->parent();
  tv::PhysicsWorld* world = tv::PhysicsWorld::Find();
  if (!parent || !world || c.builds >= Crowd::kMaxBuildsPerFrame) return;
  ++c.builds;
  c.id = ++g_nextCrowdId;
  c.parent = parent;
  c.world = world;
  c.masks = {int(first.obstaclesLayer), int(first.keyRewardLayer), int(first.pathHoleLayer),
             int(first.doorOpenLayer), int(first.enemylayer)};
  if (c.members.capacity() < c.runners.size()) {
    c.members.reserve(std::max<size_t>(c.runners.size(), 1024));
    c.positions.reserve(c.members.capacity());
  }
  c.members.clear();
  c.positions.clear();
  // A runner's position is its parent's matrix applied to its local position, as position() does:
  // the matrix's product with (x, y, z, 1), column by column and summed in the same order, on the
  // three lanes that make the position.
  const tv::Mat4 m = parent->localToWorldMatrix();
  const tv::Vec3 m0(m[0]), m1(m[1]), m2(m[2]), m3(m[3]);
  for (Runner* r : c.runners) {
    const tv::Transform* t = r->transform();
    if (r->isDead || t->parent() != parent) continue;
    if (const tv::Collider* col = r->collider.get(); col && !col->enabled()) continue;
    r->crowdId_ = c.id;
    r->crowdSlot_ = int(c.members.size());
    c.members.push_back(r);
    const tv::Vec3 l = t->localPosition();
    c.positions.push_back((m0 * l.x + m1 * l.y) + (m2 * l.z + m3 * 1.0f));
  }
  if (c.members.empty()) return;
  c.centre = parent->position();
  float reach = 0, scale = std::max({std::abs(c.centre.x), std::abs(c.centre.y), std::abs(c.centre.z)});
  for (const tv::Vec3& p : c.positions) reach = std::max(reach, tv::Distance(p, c.centre));
  c.reach = reach;
  // Far more than float rounding at these distances and sizes, far less than anything the checks tell.
  const float margin = 0.01f + 1e-5f * (scale + reach + Crowd::kScan);

  std::array<tv::Ref<tv::Collider>, 1> one{};
  for (size_t k = 0; k < c.probeEmpty.size(); ++k)
    c.probeEmpty[k] =
        tv::Physics::OverlapSphereNonAlloc(c.centre, reach + Crowd::kProbeRadius[k] + margin, one, c.masks[k]) == 0;

  // The gate check keeps the hits its buffer holds, as the runner's own query would.
  c.gatesValid = !c.probeEmpty[3] &&
                 c.gates.Ask(*world, c.positions, Crowd::kProbeRadius[3], c.masks[3], tv::QueryTriggerInteraction::Collide,
                             std::tuple_size_v<decltype(Runner::collidedObject)>);
  // A scan keeps its first hundred hits (the buffer's slots): the crowd need not decide the rest.
  c.enemiesValid = c.enemies.Ask(*world, c.positions, Crowd::kScan, c.masks[4], tv::QueryTriggerInteraction::Collide,
                                 EnemySlots::kSize);
  if (c.enemiesValid) KeepTable(c.enemies);
  c.moveEpoch = tv::Transform::MoveEpoch();
  c.stateEpoch = tv::GameObject::StateEpoch();
  c.fieldEpoch = tv::Watched<int>::Epoch();
  c.worldRevision = world->revision();
  c.hitTriggers = tv::Physics::queriesHitTriggers;
  c.valid = true;
}

bool Runner::InCrowd(const Crowd& c) const {
  if (!c.valid || crowdId_ != c.id || crowdSlot_ < 0 || size_t(crowdSlot_) >= c.members.size() ||
      c.members[size_t(crowdSlot_)] != this)
    return false;
  if (c.frame != tv::Time::frameCount() || c.moveEpoch != tv::Transform::MoveEpoch() ||
      c.stateEpoch != tv::GameObject::StateEpoch() || c.fieldEpoch != tv::Watched<int>::Epoch() ||
      c.world != tv::PhysicsWorld::Find() || c.worldRevision != c.world->revision() ||
      c.hitTriggers != tv::Physics::queriesHitTriggers)
    return false;
  return c.masks[0] == int(obstaclesLayer) && c.masks[1] == int(keyRewardLayer) && c.masks[2] == int(pathHoleLayer) &&
         c.masks[3] == int(doorOpenLayer) && c.masks[4] == int(enemylayer);
}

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
  // A fresh engine counts frames from 0 again, and its runners' parent may sit where the last
  // one did: nothing of the last crowd is taken for this one.
  ResetCrowd();
  listedTargets_.sorted.clear();
  listedTargets_.listSize = 0;
  ++listedTargets_.generation;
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

void Runner::Start() {
  crowd_.runners.push_back(this);
  StartRoutine(ContactRoutine());
}

void Runner::OnDestroy() {
  collidedObjEnemy.Settle();
  std::erase(crowd_.runners, this);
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
  const Crowd& c = crowd_;
  // `live`: the crowd's answers hold. Each check takes them only while they still do: an earlier
  // check of this very runner (an explosion, the key taken) may have changed what a query finds.
  // A check the crowd answers with "nothing" runs no code, so `live` is asked again only after a
  // query of the runner's own or a hit.
  bool live = InCrowd(c);
  if (!live) {
    tv::Collider* col = collider.get();
    if (col && !col->enabled()) return;
    BuildCrowd(*this);
    live = InCrowd(c);
  }
  // (A member of the crowd had its collider enabled, or none, when the crowd was built, and no
  // component has been enabled, disabled or destroyed since, or the answers would not hold.)
  const tv::Vec3 pos = live ? c.positions[size_t(crowdSlot_)] : transform()->position();
  auto probe = [&](size_t k, float radius, auto& out, tv::LayerMask mask) {
    if (live && c.probeEmpty[k]) return 0;
    const int n = tv::Physics::OverlapSphereNonAlloc(pos, radius, out, mask);
    live = InCrowd(c);
    return n;
  };

  collideno = probe(0, 0.1f, collidedObject, obstaclesLayer);
  if (collideno > 0 && !isShieldOn) {
    isRunnerDestroyed = true;
    PlayRunnerDeadSound();
    Explode(false);
    live = InCrowd(c);
  }

  collidenoKey = probe(1, 1.5f, collidedObjectkey, keyRewardLayer);
  if (collidenoKey > 0 && !isKeyCollected) {
    isKeyCollected = true;
    tv::Raise(KeyCollected{});
    if (tv::Collider* key = collidedObjectkey[0].get()) tv::Destroy(key->gameObject());
    live = InCrowd(c);
  }

  collideno = probe(2, 0.1f, collidedObject, pathHoleLayer);
  if (collideno > 0 && !isShieldOn && !isDead) {
    isRunnerDestroyed = true;
    RunnerDestroy();
    live = InCrowd(c);
  }

  if (live && c.gatesValid) {
    // What the runner's own query writes: its first hits from slot 0, the slots past them untouched.
    int n = 0;
    c.gates.ForEachHit(size_t(crowdSlot_), [&](int i) {
      if (size_t(n) < collidedObject.size()) collidedObject[size_t(n++)] = c.gates.candidate(i);
    });
    collideno = n;
  } else {
    collideno = probe(3, 0.1f, collidedObject, doorOpenLayer);
  }
  if (collideno > 0 && !isShieldOn) {
    tv::Raise(OpenFortressGates{});
    live = InCrowd(c);
  }

  const bool fromCrowd = c.enemiesValid && live;
  if (fromCrowd) {
    ScanEnemiesFromCrowd(c);
  } else {
    collidenoEnemy = ScanEnemies(pos);
  }
  // The buffer is never cleared: slots past this scan's hits still hold earlier finds.
  if (collidenoEnemy >= 1) ListSlots(fromCrowd);
}

int Runner::ScanEnemies(const tv::Vec3& pos) {
  // The query writes the slots itself: the row's slots go into the buffer first, and the buffer
  // holds finds not listed yet.
  collidedObjEnemy.Settle();
  collidedObjEnemy.listedGeneration_ = 0;
  return tv::Physics::OverlapSphereNonAlloc(pos, Crowd::kScan, collidedObjEnemy.held_, enemylayer);
}

// The hits are the candidates whose bits the runner's row holds, in candidate (creation) order, as
// many as the buffer holds: the row, cut after that many hits, stands for slots [0, hits). The
// slots past them keep what they held, so when the new row has fewer hits than the last one, the
// last row's slots past the new hits are written into the buffer first. (The crowd leaves the
// candidates past its hundredth shared hit undecided: no row's first hundred hits reach them.)
void Runner::ScanEnemiesFromCrowd(const Crowd& c) {
  static_assert(std::tuple_size_v<Row> == EnemySlots::kRowWords && CandidateTable::kWords == EnemySlots::kRowWords &&
                CandidateTable::kWords * 64 >= tv::CrowdOverlap::kMaxCandidates);
  const tv::CrowdOverlap& e = c.enemies;
  const int words = e.words();
  const uint64_t* own = e.row(size_t(crowdSlot_));
  const uint64_t* common = e.common();
  constexpr int kSlots = int(EnemySlots::kSize);
  // The row: the first kSlots bits of common | own.
  const auto cut = [&](const uint64_t* mine, Row& row) {
    int n = 0;
    for (int w = 0; w < words; ++w) {
      uint64_t bits = n < kSlots ? common[w] | mine[w] : 0;
      const int count = Pop(bits);
      if (n + count > kSlots) {
        bits = LowestBits(bits, kSlots - n);
        n = kSlots;
      } else {
        n += count;
      }
      row[size_t(w)] = bits;
    }
    return n;
  };
  uint64_t mine = 0;
  for (int w = 0; w < words; ++w) mine |= own[w];
  Row ownCut;
  const uint64_t* row;  // the shared cut is read where it lies
  int n;
  if (mine) {
    n = cut(own, ownCut);
    row = ownCut.data();
  } else {
    if (c.sharedCutOf != c.id) {
      static constexpr Row kNone{};
      c.sharedHits = cut(kNone.data(), c.sharedCut);
      c.sharedCutOf = c.id;
    }
    row = c.sharedCut.data();
    n = c.sharedHits;
  }
  EnemySlots& slots = collidedObjEnemy;
  const uint64_t version = e.listVersion();
  if (slots.version_ == version && std::equal(row, row + words, slots.row_.begin())) {
    collidenoEnemy = slots.hits_;
    return;
  }
  if (slots.version_ != 0 && slots.hits_ > n) slots.Write(size_t(n), size_t(slots.hits_));
  std::copy(row, row + words, slots.row_.begin());
  slots.version_ = version;
  slots.knownVersion_ = 0;
  slots.hits_ = n;
  slots.words_ = words;
  collidenoEnemy = n;
}

// Every filled slot goes to the arrow target list unless listed. With the list only grown since this
// runner last listed its slots, the slots it has not rewritten since hold listed (or gone) enemies,
// and the rewritten ones are among its row's hits: only those not known to be listed are looked up,
// in slot order, which adds exactly what the whole pass adds.
void Runner::ListSlots(bool rowOnly) {
  SyncListedTargets();
  const uint64_t generation = listedTargets_.generation;
  EnemySlots& slots = collidedObjEnemy;
  if (rowOnly && slots.listedGeneration_ == generation && slots.version_ != 0) {
    if (CandidateTable* t = TableOf(slots.version_)) {
      // The same row as when its hits were last found listed, in the same generation: the table's
      // known bits (which only grow within a generation) still hold every one of them.
      if (slots.knownVersion_ == slots.version_ && t->knownGeneration == generation) return;
      if (t->knownGeneration != generation) {
        t->known = {};
        t->knownGeneration = generation;
      }
      for (size_t w = 0; w < size_t(slots.words_); ++w)
        for (uint64_t bits = slots.row_[w] & ~t->known[w]; bits; bits &= bits - 1) {
          const int i = int(w * 64) + std::countr_zero(bits);
          if (ListTarget(t->refs[size_t(i)])) SquadShared::splashParticlesPlayed = false;
          t->known[w] |= bits & -bits;
        }
      slots.knownVersion_ = slots.version_;
      return;
    }
  }
  slots.Settle();
  for (const tv::Ref<tv::Collider>& slot : slots.held_) {
    if (!slot.get()) continue;
    if (ListTarget(slot)) SquadShared::splashParticlesPlayed = false;
  }
  slots.listedGeneration_ = generation;
}

Runner::ListedTargets Runner::listedTargets_;

namespace {
bool HandleLess(const tv::Handle& a, const tv::Handle& b) {
  return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}
}  // namespace

// The list changed elsewhere since the runners last added to it (the arrow clean-up clears it): the
// sorted handles are taken again and a new generation starts.
void Runner::SyncListedTargets() {
  std::vector<tv::Ref<tv::Collider>>& targets = SquadShared::arrowTargets;
  ListedTargets& l = listedTargets_;
  if (l.listSize == targets.size()) return;
  l.sorted.clear();
  for (const tv::Ref<tv::Collider>& t : targets) l.sorted.push_back(t.handle());
  std::sort(l.sorted.begin(), l.sorted.end(), HandleLess);
  l.listSize = targets.size();
  ++l.generation;
}

// Adds a live enemy collider to the arrow target list unless it is listed; true when it was added.
// A live collider's handle is its identity, so the sorted handles answer "listed?" exactly.
bool Runner::ListTarget(const tv::Ref<tv::Collider>& enemy) {
  std::vector<tv::Ref<tv::Collider>>& targets = SquadShared::arrowTargets;
  ListedTargets& l = listedTargets_;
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
