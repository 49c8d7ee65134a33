// "breakable": a solid block on the Breakable layer tagged "Breakable" that takes `hitPoints` hits.
//   {"kind": "breakable", "mesh": "cube", "position": [0, 1, 20], "collider": {"size": [10, 2, 1]},
//    "hitPoints": 5}

#include "game/level/piece_kind.h"

namespace {

void ReadBreakable(const data::JsonReader& r, pieces::PieceSpec& p) { p.amount = r.Int("hitPoints", 1); }

void BuildBreakable(tv::GameObject* piece, const pieces::BuildContext& ctx) {
  pieces::BuildContactPiece(piece, ctx, "Breakable", "Breakable", false);
}

const bool kKind = pieces::RegisterPieceKind(pieces::PieceKind("breakable", &BuildBreakable)
                                                 .Keys({"color", "rotation", "scale", "animation", "hitPoints"})
                                                 .Requires({"mesh", "collider"})
                                                 .Reads(&ReadBreakable));

}  // namespace
