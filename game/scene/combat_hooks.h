#pragma once
// Where the combat components join the gameplay scene. The scene builder (game/scene) makes the
// road pieces; these give the enemy groups and the fortress their behaviour and their figures.

#include "game/scene/game_data.h"
#include "platform/engine/game_object.h"

namespace scene {

// Once per scene build: the arrow clean-up, the links between the squad and the fortress, the
// splash burst of a wipe-out.
void SetupCombat();

// An enemy-group piece of a chunk template: `amount` enemies spread over `radius` around the piece.
void SetupEnemyGroup(tv::GameObject* piece, int amount, float radius);

// A fortress piece whose layout is built: the boss controller, the boss group's container behind
// the gates, the wall with the boss figure, the spot in front of it, the flag and the fireworks.
void SetupFortress(tv::GameObject* piece, tv::Color color, const GameConfig& cfg);

}  // namespace scene
