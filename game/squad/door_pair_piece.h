#pragma once
// The door pair piece: a Door with its two door objects (collider, model, label), read from the
// piece's entry in assets/levels.json. Registered as the "doorPair" piece kind.

#include "game/data/json_reader.h"
#include "platform/engine/game_object.h"

// `piece` is the pair's object on a chunk template; `pieceData` reads its entry. Bad bonuses are
// data errors naming the entry.
void BuildDoorPair(tv::GameObject* piece, const data::JsonReader& pieceData);
