#include "game/scene/scene_hooks.h"

namespace scene {

// The squad's components are attached here once they exist.
void SetupSquad(tv::GameObject*, tv::GameObject*, tv::GameObject*, const data::JsonReader&) {}
void SetupDoorPair(tv::GameObject*, const data::JsonReader&) {}

}  // namespace scene
