#pragma once
// What the squad asks of the parts of the game above it (the fortress and its bosses, the booster
// controls, the key counter). The squad raises these on the engine's hub; the owners subscribe from
// their own components (see platform/engine/event_hub.h). With no subscriber a command does nothing
// and a question keeps its default answer, as the squad needs in a level without a fortress.

#include "platform/engine/event_hub.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace tv {
class Animator;
class GameObject;
class Transform;
}  // namespace tv

// ---- the fortress (the level's boss controller) ----

// Is there a fortress in this level? Asked when the squad reaches the fortress's end trigger.
struct FortressPresent {
  bool present = false;
};
// A runner touched the gate trigger: open the fortress gates.
struct OpenFortressGates {};
// Create the boss group of `size` bosses (drawn from the squad at the end trigger).
struct GenerateBossGroup {
  int size = 0;
};
// The hopeless-fight shortcut for a boss group of `size`: a handler puts its routine here and the
// squad detection runs it as its own routine (it ends with the detection).
struct DestroyAllEnemies {
  int size = 0;
  tv::Routine routine;
};
// Is the boss list empty (no boss created, or every boss defeated)?
struct BossListEmpty {
  bool empty = true;
};
// The fortress objects the squad's victory uses; `present` stays false without a fortress.
struct FortressObjects {
  bool present = false;
  tv::Ref<tv::GameObject> blastEffectleft, blastEffectright;  // fireworks
  tv::Ref<tv::GameObject> fortFlag;
  tv::Ref<tv::GameObject> doorsetPosition;  // the spot in front of the gate the flag host walks to
  tv::Ref<tv::GameObject> enemyBossAttack;  // the boss figure that is kicked away
  tv::Ref<tv::Animator> animator;           // that figure's animation
  tv::Ref<tv::Transform> parent;            // the boss group's container
};
// The rocket-blast sounds of the fireworks' timed sound players (the object's and its first child's).
struct PlayRocketBlasts {
  tv::GameObject* fireworks = nullptr;
};

// ---- the boss fighters ----

// Does a boss fighter exist in the scene? (Their player-detected latch is
// SquadShared::bossPlayerDetected, cleared by the squad at run start.)
struct BossFighterPresent {
  bool present = false;
};

// ---- the booster controls ----

struct HideShieldTimer {};
struct HideBoosterButtons {};

// ---- the key counter ----

// A runner picked up the road's key (once per level).
struct KeyCollected {};
