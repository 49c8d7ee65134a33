#pragma once
// Marks an object placed on a road piece with what it is and the data it was authored with, so the
// components that give a kind its behaviour (enemy groups, cannons, breakables, the fortress) find
// their pieces and read their values without another pass over the data file.

#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/game_object.h"

namespace Corvane {

class RoadPiece : public tv::Behaviour<RoadPiece> {
 public:
  std::string kind;     // "hazard", "hole", "key", "doorPair", "enemyGroup", "breakable", "cannon", "fortress", …
  nlohmann::json data;  // the piece's entry in levels.json
};

}  // namespace Corvane
