#pragma once
// Where the squad's components join the gameplay scene. The scene builder (game/scene) makes the
// objects; the squad code (game/squad, implemented in squad_hooks.cpp) gives them their behaviour.

#include <string>

#include "game/data/json_reader.h"
#include "platform/engine/game_object.h"

namespace scene {

// Called once per scene build, after the squad root (child 1 = runners' parent) and the camera
// exist. `gameConfig` reads assets/game.json at its root.
void SetupSquad(tv::GameObject* squadRoot, tv::GameObject* runnersParent, tv::GameObject* camera,
                const data::JsonReader& gameConfig);

}  // namespace scene
