#pragma once
// The fortress at the end of every level: dresses itself for the level band, opens its gates once
// when a runner or a boss reaches them, creates the boss group when the squad reaches its end
// trigger, keeps the list of living bosses that decides the fight, cuts a hopeless fight short, and
// plays its side of a lost fight (bosses dance, fireworks, cheering) before the game-over screen.
// Its gates, fireworks, flag and boss figure are also used by the squad's victory.

#include <memory>
#include <vector>

#include "platform/engine/game_object.h"

namespace tv {
class Animator;
class Renderer;
class Texture;
}  // namespace tv

class BossController : public tv::Behaviour<BossController> {
 public:
  tv::Ref<tv::GameObject> objectToSpawn;  // one boss enemy (BossFight, tag "BossEnemy")
  tv::Ref<tv::Transform> parent;          // the boss container
  tv::Ref<tv::GameObject> leftDoorFort, rightDoorFort;
  tv::Ref<tv::GameObject> blastEffectleft, blastEffectright;
  tv::Ref<tv::GameObject> fortFlag;
  tv::Ref<tv::GameObject> doorsetPosition;
  tv::Ref<tv::GameObject> enemyBossAttack;
  tv::Ref<tv::Animator> animator;  // the fortress boss figure's
  std::vector<tv::Ref<tv::Texture>> fortTexture;  // one skin per band of ten levels
  tv::Ref<tv::Renderer> fortRend;

  bool isDoorOpen = false;
  // What the boss group was made against (reports): -1 until it is made.
  int bossesCreated = -1;
  int runnersAtFortress = -1;

  static tv::Ref<BossController> instance;
  // Every boss enemy created and not yet destroyed.
  static std::vector<tv::Ref<tv::GameObject>> bossObjs;

  // Runners above which a squad facing more bosses than runners loses without a fight, and the
  // real-time wait before it does.
  static constexpr int kHopelessRunners = 10;
  static constexpr float kHopelessWait = 10;
  static constexpr float kGameOverWait = 2.1f;

  void RemapRefs(const tv::CloneMap& map) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The skin for a stored level value: level / 10 - 0.01, cut toward zero.
  static int SkinIndex(int storedLevel);

  void GenerateBossGroup(int amount);
  void DoorsOpenFort();
  // The hopeless-fight shortcut, run as a routine of the squad detection. The fortress is held by a
  // handle, so a fortress gone while it waits ends it quietly.
  static tv::Routine DestroyAllEnemies(tv::Ref<BossController> fortress, int bossCount);
  void BossDance();
  // The fortress's game-over sequence, run as a routine of whichever component starts it.
  static tv::Routine ShowGameOver(tv::Ref<BossController> fortress);
  void SetGameOver();

  static void ResetStatics();
};
