#pragma once
// A road piece template: the root component of every piece the road is built from.

#include "platform/engine/game_object.h"

namespace Corvane {

class RoadChunk : public tv::Behaviour<RoadChunk> {
 public:
  // Extent along z in world units: the next piece starts this far behind this piece's origin.
  float length = 0;
};

}  // namespace Corvane
