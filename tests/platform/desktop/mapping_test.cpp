/*
 * Checks the lookups that turn names from the game into what the window draws. Animator states and
 * texture names are matched loosely, and an unrecognised one falls back to Pose::Stand or
 * Pattern::Plain. Mesh and sprite names go through tables that need an exact match and give null
 * otherwise. A new name therefore has to be added to its table, while a new state or texture may
 * already match.
 */
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "platform/desktop/mesh_table.h"
#include "platform/desktop/scene_painter.h"
#include "platform/desktop/sprites.h"

namespace desktop {
namespace {

TEST(PoseForState, ReadsAnimatorStatesTolerantly) {
  struct Case {
    const char* state;
    Pose pose;
  };
  // The rows cover case ("running"), a word inside a longer name ("BossDance") and the fallback:
  // "Wave" and the empty state both stand.
  const Case cases[] = {{"Run", Pose::Run},         {"running", Pose::Run},    {"Dance", Pose::Dance},
                        {"BossDance", Pose::Dance}, {"Kick", Pose::Kick},      {"Punchright", Pose::Punch},
                        {"Attack", Pose::Punch},    {"Idle", Pose::Stand},     {"", Pose::Stand},
                        {"Wave", Pose::Stand},      {"FloatFly", Pose::FloatFly}, {"FallDown", Pose::FallDown}};
  for (const Case& c : cases) EXPECT_EQ(PoseForState(c.state), c.pose) << c.state;
}

TEST(PatternForTexture, PicksAPatternFromTheTextureName) {
  EXPECT_EQ(PatternForTexture(""), Pattern::Plain);
  EXPECT_EQ(PatternForTexture("road"), Pattern::Road);
  EXPECT_EQ(PatternForTexture("Road_2"), Pattern::Road);
  EXPECT_EQ(PatternForTexture("finish_line"), Pattern::Checker);
  EXPECT_EQ(PatternForTexture("hazard"), Pattern::Stripes);
  EXPECT_EQ(PatternForTexture("fort_0"), Pattern::Brick);
  EXPECT_EQ(PatternForTexture("grass"), Pattern::Grass);
  EXPECT_EQ(PatternForTexture("runner_1"), Pattern::Plain);
  // Switching a material between variants of one texture changes how it looks.
  EXPECT_NE(PatternVariant("stripe_a"), PatternVariant("stripe_b"));
  EXPECT_NE(PatternVariant("stripe_b"), PatternVariant("stripe_c"));
  // A name without a suffix counts as variant 0, so "road" and "road_0" look alike.
  EXPECT_EQ(PatternVariant("road"), PatternVariant("road_0"));
}

// The name tables: exact names, each once; what is not listed is not guessed from its spelling.
TEST(NameTables, ExactNamesEachListedOnce) {
  // The sets compare the characters, not the pointers, so a repeated name makes insert return
  // false even when it comes from a separate literal.
  std::set<std::string_view> meshes, sprites;
  for (const MeshKind& k : MeshKinds()) {
    EXPECT_TRUE(meshes.insert(k.name).second) << k.name << " listed twice";
    EXPECT_NE(k.draw, nullptr) << k.name;
  }
  for (const SpriteName& n : SpriteNames()) EXPECT_TRUE(sprites.insert(n.name).second) << n.name << " listed twice";

  // An ASSERT, because the next line dereferences the same lookup and a null has to end the test
  // first.
  ASSERT_NE(FindMeshKind("runner"), nullptr);
  EXPECT_TRUE(FindMeshKind("runner")->figure);
  EXPECT_FALSE(FindMeshKind("saw")->figure);
  EXPECT_TRUE(FindMeshKind("fortress")->neverCulled);
  for (const char* unknown : {"Runner", "runners", "saw_blade", "", "cub"}) EXPECT_EQ(FindMeshKind(unknown), nullptr) << unknown;

  struct Case {
    const char* name;
    SpriteKind kind;
    bool grey;
  };
  // "button" and "upgrade_gray" share the Panel kind; only the grey flag tells them apart.
  const Case cases[] = {{"key_collected", SpriteKind::Key, false}, {"key_empty", SpriteKind::KeyEmpty, false},
                        {"coin", SpriteKind::Coin, false},         {"gear", SpriteKind::Settings, false},
                        {"button", SpriteKind::Panel, false},      {"upgrade_gray", SpriteKind::Panel, true}};
  for (const Case& c : cases) {
    const SpriteName* n = FindSprite(c.name);
    ASSERT_NE(n, nullptr) << c.name;
    EXPECT_EQ(n->kind, c.kind) << c.name;
    EXPECT_EQ(n->grey, c.grey) << c.name;
  }
  // Near misses on purpose: "coins" is one letter away from the listed "coin", and "Key_Empty"
  // differs from "key_empty" only in case.
  for (const char* unknown : {"Key_Empty", "button_green", "arrow_booster", "coins"}) EXPECT_EQ(FindSprite(unknown), nullptr) << unknown;
}

}  // namespace
}  // namespace desktop
