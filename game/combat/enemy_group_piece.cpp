// "enemyGroup": the base of a group of enemies standing on the road; the group makes its `amount`
// enemies when the level starts.
//   {"kind": "enemyGroup", "position": [0, 0, 25], "amount": 12, "radius": 2.5, "color": [1, 0.2, 0.2]}

#include "game/combat/combat_pieces.h"
#include "game/level/piece_kind.h"

namespace {

void ReadEnemyGroup(const data::JsonReader& r, pieces::PieceSpec& p) {
  p.amount = r["amount"].Int(1, 500);
  if (r.Has("radius")) r["radius"].Float(0.1, 100);
}

void BuildEnemyGroup(tv::GameObject* piece, const pieces::BuildContext& ctx) {
  const float radius = ctx.data.Has("radius") ? ctx.data["radius"].Float(0.1, 100) : 2.5f;
  pieces::MakeMesh(piece->transform(), "Base", "cylinder", ctx.spec.color * tv::Color(1, 1, 1, 0.6f),
                   tv::Vec3(0, 0.02f, 0), tv::Vec3(radius * 2, 0.02f, radius * 2));
  combat::SetupEnemyGroup(piece, ctx.spec.amount, radius);
}

const bool kKind = pieces::RegisterPieceKind(pieces::PieceKind("enemyGroup", &BuildEnemyGroup)
                                                 .Keys({"radius", "color"})
                                                 .Requires({"amount"})
                                                 .Reads(&ReadEnemyGroup));

}  // namespace
