#pragma once
// What the squad asks of the parts of the game around it that it does not own: the fortress and its
// boss group, the boss fighters, the arrow booster's target list, the enemies' splash burst, the
// booster controls, the sound manager and the key counter.
//
// Each owner fills in its entries when it exists (its scene set-up or its Awake); an entry left
// empty means "not in this level" and the squad skips the call, as the game does for a level
// without a fortress. ResetStatics() empties every entry.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace tv {
class Animator;
class Collider;
class GameObject;
class Transform;
}  // namespace tv

// The fortress objects the squad's victory uses.
struct FortressParts {
  tv::Ref<tv::GameObject> blastEffectleft, blastEffectright;  // fireworks
  tv::Ref<tv::GameObject> fortFlag;
  tv::Ref<tv::GameObject> doorsetPosition;  // the spot in front of the gate the flag host walks to
  tv::Ref<tv::GameObject> enemyBossAttack;  // the boss figure that is kicked away
  tv::Ref<tv::Animator> animator;           // that figure's animation
  tv::Ref<tv::Transform> parent;            // the boss group's container
};

struct SquadLinks {
  // Sound manager: play a sound by its name ("RunnerDead", "DoorOpen", …).
  static inline std::function<void(const char*)> playSound;
  // Key counter: one key picked up on the road.
  static inline std::function<void()> assignKeysValues;

  // Fortress (the level's boss controller).
  static inline std::function<bool()> hasFortress;
  static inline std::function<void()> doorsOpenFort;
  static inline std::function<void(int)> generateBossGroup;
  // The hopeless-fight shortcut, run as a routine of the squad detection.
  static inline std::function<tv::Routine(int)> destroyAllEnemies;
  // The boss list is empty (no boss created, or every boss defeated).
  static inline std::function<bool()> bossObjsEmpty;
  // The fortress's objects; false when the level has no fortress.
  static inline std::function<bool(FortressParts&)> fortressParts;
  // The rocket-blast sounds of the fireworks' timed sound players (the object's and its first child's).
  static inline std::function<void(tv::GameObject*)> playRocketBlasts;

  // Boss fighters: one exists in the scene; the detection latch cleared at level start.
  static inline std::function<bool()> hasBossFighter;
  static inline std::function<void()> clearBossFightDetection;

  // Booster controls: the shield timer display and the three booster buttons.
  static inline std::function<void()> hideShieldTimer;
  static inline std::function<void()> hideBoosterButtons;

  // The arrow booster's target list (enemy colliders spotted ahead) and the enemies' splash latch.
  // Their owners point these at their own statics; until then the squad keeps them here.
  static inline std::vector<tv::Ref<tv::Collider>>* arrowTargets = nullptr;
  static inline bool* splashParticlesPlayed = nullptr;

  static std::vector<tv::Ref<tv::Collider>>& ArrowTargets();
  static void SetSplashParticlesPlayed(bool played);
  static bool SplashParticlesPlayed();

  static void PlaySound(const char* name);
  static void ClearBossFightDetection();

  static void ResetStatics();
};
