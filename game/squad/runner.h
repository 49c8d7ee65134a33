#pragma once
// One member of the squad. Every frame it checks what it touches on the road: deadly obstacles (it
// explodes), holes (it falls), the level's key (picked up once for the whole squad), the fortress
// gate trigger, and enemies within 40 units (listed as arrow targets). A dying runner leaves the
// squad at once; the last one to die declares the game lost. The class also holds the flags the
// squad, the enemies and the boosters share, and the squad colour.

#include <array>
#include <memory>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/media/animator.h"
#include "platform/media/material.h"
#include "platform/media/particle_system.h"
#include "platform/media/renderer.h"
#include "platform/physics/physics.h"

namespace tv {
class CrowdOverlap;
}

class Runner final : public tv::Behaviour<Runner> {
 public:
  tv::Ref<tv::Animator> animator;
  tv::Ref<tv::Collider> collider;
  tv::Ref<tv::Renderer> renderer;
  tv::Ref<tv::ParticleSystem> explodeParticles;
  tv::Ref<tv::ParticleSystem> explodeParticles2;
  bool targeted = false;
  bool colorIndex = false;  // latch: the explosion colour has been drawn
  bool isDead = false;
  tv::LayerMask obstaclesLayer;
  tv::LayerMask pathHoleLayer;
  tv::LayerMask enemylayer;
  tv::LayerMask doorOpenLayer;
  tv::LayerMask keyRewardLayer;

 private:
  // The runner's place in the crowd's view of the frame (runner.cpp): the build it belongs to and
  // its slot there. Beside the fields every check reads first.
  uint64_t crowdId_ = 0;
  int crowdSlot_ = -1;

 public:
  tv::Ref<tv::Transform> parnet;  // the parent at creation
  tv::Color red;
  std::array<tv::Color, 2> playerColors{};
  int randomIndex = 0;
  std::vector<std::shared_ptr<tv::Material>> particleMaterials;
  std::vector<tv::Ref<tv::Texture>> runnerColorTextures;  // colour number - 1
  int collideno = 0;
  std::array<tv::Ref<tv::Collider>, 10> collidedObject{};
  int collidenoKey = 0;
  std::array<tv::Ref<tv::Collider>, 2> collidedObjectkey{};
  int collidenoEnemy = 0;

  // The enemy scan's result buffer of 100 slots, never cleared: slots past a scan's hits keep the
  // finds of earlier scans. Reading a slot gives the collider it holds. A scan answered from the
  // crowd's candidate table keeps only its row of bits over that table (its hits, in slot order);
  // the slots the row stands for are written into the buffer when a later scan, a copy or the
  // table's reuse needs them, so a frame's scan costs the row, not a hundred slot writes.
  class EnemySlots {
   public:
    static constexpr size_t kSize = 100;
    EnemySlots() = default;
    EnemySlots(const EnemySlots& o);  // holds what `o` holds
    EnemySlots& operator=(const EnemySlots& o);
    tv::Ref<tv::Collider> operator[](size_t k) const;
    static constexpr size_t size() { return kSize; }

   private:
    friend class Runner;
    static constexpr int kRowWords = 16;  // one bit per enemy candidate, 1024 candidates
    // Writes the row's slots into `held_` and lets the row go.
    void Settle();
    // Writes the row's slots [from, to) into `held_` (the row stays).
    void Write(size_t from, size_t to);
    // What a frame's scan reads first, then the slots.
    uint64_t listedGeneration_ = 0;  // the target list's generation when the slots were last listed
    // The row (of table `version_`) whose hits were all found listed at `listedGeneration_`; 0: none.
    // Any new row lets it go.
    uint64_t knownVersion_ = 0;
    uint64_t version_ = 0;  // candidate table of the row; 0: no row, `held_` holds every slot
    int hits_ = 0;          // slots [0, hits_) are the row's hits, in candidate order
    int words_ = 0;         // of the row, the table's
    std::array<uint64_t, kRowWords> row_{};  // cut after its kSize-th hit
    std::array<tv::Ref<tv::Collider>, kSize> held_{};
  };
  EnemySlots collidedObjEnemy;
  bool isRunnerDeadSound = false;

  // Shared by every runner; cleared at level start by the squad's components.
  static bool isAttacking;
  static bool isRunnerDestroyed;
  static std::vector<tv::Ref<tv::GameObject>> runnerObjs;  // runners created by doors
  static bool isShieldOn;
  static tv::Ref<Runner> instance;  // the most recently created runner
  static bool isKeyCollected;

  // Explosion colours of the eight squad colours (colour number 1..8), 8-bit RGB.
  static const std::array<tv::Color, 8> kSquadColors;

  Runner();
  Runner(const Runner&) = default;
  void RemapRefs(const tv::CloneMap& map) override;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void StartRunning();
  void StopRunning();
  void SetAsTarget() { targeted = true; }
  void ResetTarget() { targeted = false; }
  bool IsTargeted() const { return targeted; }
  void Explode(bool emitMultiColors);
  void RunnerDestroy();
  void PlayRunnerDeadSound();
  void ColorChangeRunner(int color);
  void UpdateColorRunner(tv::Color color);

  // One pass of the five contact checks (the contact routine runs it every frame).
  void CheckContacts();
  // The enemy scan's query on its own: the enemies within 40 units, into collidedObjEnemy from slot
  // 0 (slots past the count keep earlier finds), as a query of the runner's own finds them.
  int ScanEnemies(const tv::Vec3& pos);

  static void ResetStatics();

 private:
  tv::Routine ContactRoutine();

  // The crowd's view of the frame (runner.cpp): worked out once for all the runners of a squad,
  // valid while nothing a query reads has changed. The runner's place in it and what the enemy
  // scan last wrote from it.
  struct Crowd;
  struct CandidateTable;
  static Crowd crowd_;
  static void ResetCrowd();
  static void BuildCrowd(Runner& first);
  static CandidateTable* TableOf(uint64_t version);  // the table a row was taken over, if kept
  static void KeepTable(const tv::CrowdOverlap& e);
  bool InCrowd(const Crowd& c) const;
  void ScanEnemiesFromCrowd(const Crowd& c);
  // Lists the filled slots. `rowOnly`: the slots changed since the last listing are all among the
  // crowd row's hits.
  void ListSlots(bool rowOnly);

  // The arrow target list's handles, sorted, so a scan tells a listed enemy in log time; rebuilt
  // whenever the list was changed elsewhere (the arrow clean-up clears it), which starts a new
  // generation.
  struct ListedTargets {
    std::vector<tv::Handle> sorted;
    size_t listSize = 0;
    uint64_t generation = 1;
  };
  static ListedTargets listedTargets_;
  static void SyncListedTargets();
  static bool ListTarget(const tv::Ref<tv::Collider>& enemy);
  void DeclareGameOverIfLast(tv::Transform* parent);
};
