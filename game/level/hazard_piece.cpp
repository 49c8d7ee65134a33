// "hazard": a solid obstacle (spikes, saws, hammers, rollers) on the Obstacle layer; a runner that
// touches its collider dies. Usually moves with one of the looping animations.
//   {"kind": "hazard", "mesh": "saw", "position": [0, 0.5, 20], "collider": {"radius": 0.8},
//    "animation": {"kind": "CircleSawMove", "movePosStartX": -3, "movePosEndX": 3}}

#include "game/level/piece_kind.h"

namespace {

void BuildHazard(tv::GameObject* piece, const pieces::BuildContext& ctx) {
  pieces::BuildContactPiece(piece, ctx, "Obstacle", "Obstacle", false);
}

const bool kKind = pieces::RegisterPieceKind(
    pieces::PieceKind("hazard", &BuildHazard).Keys(pieces::ModelKeys()).Requires({"mesh", "collider"}));

}  // namespace
