// "key": the level's key, a trigger on the KeyReward layer tagged "Key"; the first runner to touch
// it collects it.
//   {"kind": "key", "mesh": "key", "position": [0, 1, 20], "collider": {"radius": 0.8},
//    "animation": {"kind": "KeyRotate"}}

#include "game/level/piece_kind.h"

namespace {

void BuildKey(tv::GameObject* piece, const pieces::BuildContext& ctx) {
  pieces::BuildContactPiece(piece, ctx, "KeyReward", "Key", true);
}

const bool kKind = pieces::RegisterPieceKind(
    pieces::PieceKind("key", &BuildKey).Keys(pieces::ModelKeys()).Requires({"mesh", "collider"}));

}  // namespace
