#pragma once
// Where the combat components join the gameplay scene: the enemy groups' and the fortress's
// behaviour and figures (called by their piece kinds, enemy_group_piece.cpp and
// fortress_piece.cpp), and the scene's arrow clean-up (called by the scene builder).

#include <map>
#include <string>

#include "game/audio/sound_play_time.h"
#include "platform/engine/game_object.h"

namespace combat {

// Once per scene build: the rocket and arrow launchers on the squad root (with their projectile
// templates) and the splash burst of a wipe-out.
void SetupCombat(tv::GameObject* squadRoot);

// An enemy-group piece of a chunk template: `amount` enemies spread over `radius` around the piece.
void SetupEnemyGroup(tv::GameObject* piece, int amount, float radius);

// A fortress piece whose layout is built: the boss controller, the boss group's container behind
// the gates, the wall with the boss figure, the spot in front of it, the flag and the fireworks.
// `soundPlayers` are the timed sound players of assets/game.json by name ("fireworks", "bossFight").
void SetupFortress(tv::GameObject* piece, tv::Color color, const std::map<std::string, SoundPlayerSpec>& soundPlayers);

}  // namespace combat
