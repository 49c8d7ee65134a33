#pragma once
// One authored level: the road pieces in road order.

#include <vector>

#include "game/level/road_chunk.h"
#include "platform/engine/object.h"

namespace Corvane {

struct LevelSequence {
  std::vector<tv::Ref<RoadChunk>> chunks;
};

}  // namespace Corvane
