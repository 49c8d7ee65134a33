#include <gtest/gtest.h>

#include "game/level/piece_kind.h"
#include "platform/engine/engine.h"
#include "platform/media/renderer.h"
#include "platform/media/text_label_3d.h"
#include "platform/physics/collider.h"

namespace {

// A road sign from its entry: a post, a board as wide as its text, the text itself; no collider.
TEST(SignPiece, PostBoardAndTextFromTheEntry) {
  tv::Engine engine;
  const nlohmann::json entry = nlohmann::json::parse(R"({"kind": "sign", "text": "FORTRESS", "color": [1, 0, 0]})");
  pieces::PieceSpec spec;
  spec.kind = "sign";
  spec.color = tv::Color(1, 0, 0, 1);
  const pieces::LayerTable layers;
  const std::map<std::string, SoundPlayerSpec> players;
  tv::GameObject* piece = tv::GameObject::CreateTemplate("Sign");
  const pieces::PieceKind* kind = pieces::FindPieceKind("sign");
  ASSERT_NE(kind, nullptr);
  kind->builder()(piece, pieces::BuildContext{spec, data::JsonReader(entry, "levels.json"), 10, layers, players});
  tv::Transform* t = piece->transform();
  ASSERT_NE(t->Find("Post"), nullptr);
  tv::Transform* board = t->Find("Board");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->gameObject()->GetComponent<tv::MeshRenderer>()->sharedMaterial->color, tv::Color(1, 0, 0, 1));
  EXPECT_GT(board->localScale().x, 3.0f);  // eight letters need more than the narrowest board
  EXPECT_EQ(t->Find("Text")->gameObject()->GetComponent<tv::TextLabel3D>()->text, "FORTRESS");
  EXPECT_EQ(piece->GetComponentInChildren<tv::Collider>(true), nullptr);
}

}  // namespace
