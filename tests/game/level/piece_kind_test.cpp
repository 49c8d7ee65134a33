#include <gtest/gtest.h>

#include <set>

#include "game/data/json_reader.h"
#include "game/level/piece_kind.h"

namespace {

void NoBuild(tv::GameObject*, const pieces::BuildContext&) {}

// The kinds register from their own files; a kind the linker dropped would make the shipped levels
// fail to load, so every kind the levels use must be found here.
TEST(PieceKinds, EveryKindTheShippedLevelsUseIsRegistered) {
  const nlohmann::json doc = data::LoadJsonFile(std::string(TARNVALE_ASSETS_DIR) + "/levels.json", "levels.json");
  std::set<std::string> used;
  for (const auto& [name, chunk] : doc.at("chunks").items())
    for (const auto& piece : chunk.at("pieces")) used.insert(piece.at("kind").get<std::string>());
  EXPECT_GE(used.size(), 9u);
  for (const std::string& kind : used) {
    const pieces::PieceKind* k = pieces::FindPieceKind(kind);
    ASSERT_NE(k, nullptr) << kind;
    EXPECT_NE(k->builder(), nullptr) << kind;
  }
}

TEST(PieceKinds, AKindHasABuilderAndAUniqueName) {
  EXPECT_THROW(pieces::PieceKind("nothing", nullptr), std::logic_error);
  EXPECT_THROW(pieces::RegisterPieceKind(pieces::PieceKind("hazard", &NoBuild)), std::logic_error);
  EXPECT_EQ(pieces::FindPieceKind("nothing"), nullptr);
}

TEST(PieceKinds, RequiredKeysAreAcceptedAndEveryKindTakesNameAndPosition) {
  const pieces::PieceKind k = pieces::PieceKind("probe", &NoBuild).Keys({"mesh", "color"}).Requires({"mesh", "amount"});
  EXPECT_EQ(k.keys(), (std::vector<std::string>{"kind", "name", "position", "mesh", "color", "amount"}));
  EXPECT_EQ(k.required(), (std::vector<std::string>{"mesh", "amount"}));
  const std::vector<std::string> names = pieces::PieceKindNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

}  // namespace
