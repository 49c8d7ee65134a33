#include <gtest/gtest.h>

#include "game/combat/fortress_piece.h"
#include "platform/physics/collider.h"
#include "platform/physics/layer_mask.h"
#include "support/game_fixture.h"

namespace {

class FortressPiece : public testsupport::GameSceneTest {};

// The fortress at the end of the first level, built from its entry in assets/levels.json: each part
// found by name, on its layer, with its trigger where the squad meets it.
TEST_F(FortressPiece, PartsFromTheLevelDataStandOnTheirLayersAlongTheRoad) {
  StartGame();
  FirstFrame();
  tv::GameObject* fortress = Find("Fortress");
  ASSERT_NE(fortress, nullptr);
  const FortressLayout parts = FindFortressLayout(fortress);
  struct Expect {
    tv::GameObject* part;
    const char* layer;  // nullptr: no trigger
    float z;            // along the road from the fortress
  };
  const Expect cases[] = {{parts.finishLine, "FinishLine", 0}, {parts.endTrigger, "TargetEnd", 6},
                          {parts.bossArea, "BossArea", 20},    {parts.gateTrigger, "DoorOpen", 25},
                          {parts.danceArea, "DanceFort", 33},  {parts.bossGroup, nullptr, 20},
                          {parts.gates, nullptr, 27},          {parts.keep, nullptr, 46},
                          {parts.flag, nullptr, 46}};
  const float z0 = fortress->transform()->position().z;
  for (const Expect& c : cases) {
    ASSERT_NE(c.part, nullptr);
    EXPECT_NEAR(c.part->transform()->position().z - z0, c.z, 1e-4) << c.part->name;
    auto* box = c.part->GetComponent<tv::BoxCollider>();
    if (!c.layer) {
      EXPECT_EQ(box, nullptr) << c.part->name;
      continue;
    }
    EXPECT_EQ(c.part->layer, tv::LayerMask::NameToLayer(c.layer)) << c.part->name;
    ASSERT_NE(box, nullptr) << c.part->name;
    EXPECT_TRUE(box->isTrigger);
  }
  EXPECT_TRUE(parts.bossGroup->transform()->IsChildOf(parts.bossArea->transform()));
  EXPECT_TRUE(parts.flag->transform()->IsChildOf(parts.keep->transform()));
  EXPECT_EQ(FindFortressLayout(nullptr).keep, nullptr);
}

}  // namespace
