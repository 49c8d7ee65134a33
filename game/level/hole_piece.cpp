// "hole": a gap in the road, a trigger on the PathHole layer; a runner over it falls.
//   {"kind": "hole", "mesh": "hole", "position": [-2.5, 0, 15], "collider": {"size": [4, 0.6, 6]}}

#include "game/level/piece_kind.h"

namespace {

void BuildHole(tv::GameObject* piece, const pieces::BuildContext& ctx) {
  pieces::BuildContactPiece(piece, ctx, "PathHole", "", true);
}

const bool kKind = pieces::RegisterPieceKind(
    pieces::PieceKind("hole", &BuildHole).Keys(pieces::ModelKeys()).Requires({"mesh", "collider"}));

}  // namespace
