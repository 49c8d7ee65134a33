#include <gtest/gtest.h>

#include "platform/desktop/scene_painter.h"
#include "platform/desktop/sprites.h"

namespace desktop {
namespace {

TEST(PoseForState, ReadsAnimatorStatesTolerantly) {
  struct Case {
    const char* state;
    Pose pose;
  };
  const Case cases[] = {{"Run", Pose::Run},         {"running", Pose::Run},    {"Dance", Pose::Dance},
                        {"BossDance", Pose::Dance}, {"Kick", Pose::Kick},      {"Punchright", Pose::Punch},
                        {"Attack", Pose::Punch},    {"Idle", Pose::Stand},     {"", Pose::Stand},
                        {"Wave", Pose::Stand}};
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
  EXPECT_EQ(PatternVariant("road"), PatternVariant("road_0"));
}

TEST(SpriteKindFor, NamesTheGameUsesDrawTheirIcon) {
  struct Case {
    const char* name;
    SpriteKind kind;
  };
  const Case cases[] = {{"key", SpriteKind::Key},           {"Key_Empty", SpriteKind::KeyEmpty},
                        {"key_collected", SpriteKind::Key},
                        {"coin", SpriteKind::Coin},         {"sound_on", SpriteKind::SoundOn},
                        {"SoundOff", SpriteKind::SoundOff}, {"vibrate_on", SpriteKind::VibrateOn},
                        {"vibration_off", SpriteKind::VibrateOff},
                        {"rocket", SpriteKind::Rocket},     {"arrow_booster", SpriteKind::Arrow},
                        {"shield", SpriteKind::Shield},     {"gift_box", SpriteKind::Gift},
                        {"wheel", SpriteKind::Wheel},       {"", SpriteKind::Panel},
                        {"button_green", SpriteKind::Panel}};
  for (const Case& c : cases) EXPECT_EQ(SpriteKindFor(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace desktop
