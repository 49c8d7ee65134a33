// "sign": a road sign beside the road for the level designers, a post with a board and its text.
// Scenery only: no collider, the runners never touch it.
//   {"kind": "sign", "position": [-7.6, 0, 1], "text": "FORTRESS", "color": [0.1, 0.45, 0.25]}

#include <algorithm>

#include "game/level/piece_kind.h"
#include "platform/media/text_label_3d.h"

namespace {

void ReadSign(const data::JsonReader& r, pieces::PieceSpec&) {
  const std::string text = r["text"].String();
  if (text.empty() || text.size() > 24) r["text"].Fail("expected 1 to 24 characters");
}

void BuildSign(tv::GameObject* piece, const pieces::BuildContext& ctx) {
  const std::string text = ctx.data["text"].String();
  const tv::Color board = ctx.data.Has("color") ? ctx.spec.color : tv::Color(0.1f, 0.45f, 0.25f, 1);
  const float width = std::max(2.0f, 0.45f * float(text.size()) + 0.6f);
  pieces::MakeMesh(piece->transform(), "Post", "cylinder", tv::Color(0.75f, 0.76f, 0.8f, 1), tv::Vec3(0, 1.2f, 0),
                   tv::Vec3(0.18f, 2.4f, 0.18f));
  pieces::MakeMesh(piece->transform(), "Board", "cube", board, tv::Vec3(0, 2.8f, 0),
                   tv::Vec3(width, 1.0f, 0.12f));
  tv::GameObject* labelGo = tv::GameObject::Create("Text", piece->transform());
  labelGo->transform()->SetLocalPosition(tv::Vec3(0, 2.8f, -0.08f));
  auto* label = labelGo->AddComponent<tv::TextLabel3D>();
  label->text = text;
  label->characterSize = 0.6f;
}

const bool kKind = pieces::RegisterPieceKind(
    pieces::PieceKind("sign", &BuildSign).Keys({"color", "rotation"}).Requires({"text"}).Reads(&ReadSign));

}  // namespace
