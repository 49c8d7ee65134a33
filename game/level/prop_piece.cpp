// "prop": scenery drawn as a model, optionally moving or with scrolling or cycling textures; the
// runners pass through it.
//   {"kind": "prop", "mesh": "ramp", "position": [0, 0, 10], "textureMover": {"scrollSpeed": 0.5}}

#include "game/level/piece_kind.h"

namespace {

void BuildProp(tv::GameObject* piece, const pieces::BuildContext& ctx) {
  pieces::AddModel(piece, ctx.spec);
  pieces::AddAnimation(piece, ctx.spec);
}

const bool kKind =
    pieces::RegisterPieceKind(pieces::PieceKind("prop", &BuildProp).Keys(pieces::ModelKeys()).Requires({"mesh"}));

}  // namespace
