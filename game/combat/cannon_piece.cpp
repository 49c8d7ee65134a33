// "cannon": the tap-fired cannon beside the road, drawn as a model.
//   {"kind": "cannon", "mesh": "cannon", "position": [4, 0, 10], "rotation": [0, -90, 0]}

#include "game/level/piece_kind.h"

namespace {

void BuildCannon(tv::GameObject* piece, const pieces::BuildContext& ctx) {
  pieces::AddModel(piece, ctx.spec);
  pieces::AddAnimation(piece, ctx.spec);
}

const bool kKind =
    pieces::RegisterPieceKind(pieces::PieceKind("cannon", &BuildCannon).Keys(pieces::ModelKeys()).Requires({"mesh"}));

}  // namespace
