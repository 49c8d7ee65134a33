// The squad's side of the scene build: door pairs from their level data, and the squad's
// components from the game settings.
#include <gtest/gtest.h>

#include "game/data/json_reader.h"
#include "game/flow/ui_manager.h"
#include "game/scene/scene_hooks.h"
#include "game/squad/camera_follow.h"
#include "game/squad/door_pair_piece.h"
#include "game/squad/door.h"
#include "game/squad/runner.h"
#include "game/squad/slide_input.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_detection.h"
#include "game/squad/squad_formation.h"
#include "platform/media/text_label_3d.h"
#include "platform/physics/layer_mask.h"
#include "support/squad_fixture.h"

namespace {

using BT = BonusManager::BonusType;

// The engine member has a default initializer, so it is built before the constructor body runs and
// the resets below happen with an engine already alive. The layer numbers chosen here are the ones
// the tests compare against, such as 14 for a door collider and bit 9 for a runner's obstacle
// mask.
struct HookScene {
  HookScene() {
    squadtest::ResetSquadStatics();
    tv::LayerMask::ResetNames();
    tv::LayerMask::SetLayerName(8, "Runner");
    tv::LayerMask::SetLayerName(14, "Door");
    tv::LayerMask::SetLayerName(9, "Obstacle");
  }
  ~HookScene() {
    // The engine goes first, so its objects are torn down while the layer names and squad statics
    // still stand. Resetting afterwards also clears whatever the teardown wrote, so the next test
    // starts from the same state.
    engine.reset();
    tv::LayerMask::ResetNames();
    squadtest::ResetSquadStatics();
  }
  std::unique_ptr<tv::Engine> engine = std::make_unique<tv::Engine>();
};

// Needs a live HookScene, since it creates game objects. The reader gets a file name and a
// starting path, and both become the prefix of the errors that BadDoors checks. The returned Door
// belongs to the template piece, so callers can reach the piece through gameObject().
Door* BuildDoor(const nlohmann::json& j) {
  tv::GameObject* piece = tv::GameObject::CreateTemplate("DoorPair");
  BuildDoorPair(piece, data::JsonReader(j, "levels.json", "/chunks/doors/pieces/0"));
  return piece->GetComponent<Door>();
}

TEST(SquadHooks, DoorPairFromLevelData) {
  HookScene h;
  Door* door = BuildDoor(nlohmann::json::parse(
      R"({"kind": "doorPair", "left": {"type": "Add", "value": 10}, "right": {"type": "Multiply", "value": 2}})"));
  ASSERT_TRUE(door);
  EXPECT_FALSE(door->randomBonuses);
  EXPECT_EQ(door->leftBonus, Bonus(BT::Add, 10));
  EXPECT_EQ(door->rightBonus, Bonus(BT::Multiply, 2));
  ASSERT_EQ(door->doorsColliders.size(), 2u);
  // Index 0 is the left door and index 1 the right, so their x positions must lie on opposite
  // sides of the piece's centre.
  EXPECT_LT(door->doorsColliders[0]->transform()->position().x, 0.0f);
  EXPECT_GT(door->doorsColliders[1]->transform()->position().x, 0.0f);
  EXPECT_EQ(door->doorsColliders[0]->gameObject()->layer, 14);
  // A copy of the piece (the road spawns copies) carries its own colliders and labels.
  tv::GameObject* copy = tv::Instantiate(door->gameObject());
  Door* d2 = copy->GetComponent<Door>();
  h.engine->Step();
  // IsChildOf catches a copy whose collider references still point into the template. The labels
  // are read after one engine step and must show the bonus as text, so Multiply 2 gives "x2" and
  // Add 10 gives "+10".
  EXPECT_TRUE(d2->doorsColliders[1]->transform()->IsChildOf(copy->transform()));
  EXPECT_EQ(d2->rightDoorText->text, "x2");
  EXPECT_EQ(d2->leftDoorText->text, "+10");

  // This input also leaves out "kind", so the builder must accept a piece without it.
  Door* random = BuildDoor(nlohmann::json::parse(R"({"left": {"random": true}, "right": {"random": true}})"));
  EXPECT_TRUE(random->randomBonuses);
}

// The message holds the part after the shared prefix: the path below the piece, then the
// complaint.
struct BadDoor {
  const char* name;
  const char* json;
  const char* message;
};

class BadDoors : public ::testing::TestWithParam<BadDoor> {};

TEST_P(BadDoors, NameTheirPlace) {
  HookScene h;
  try {
    BuildDoor(nlohmann::json::parse(GetParam().json));
    // Reached only when the bad data raised no error, which must fail the case.
    FAIL() << "accepted";
  } catch (const data::DataError& e) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and extra text after the message is allowed. For ZeroValue the text must begin "levels.json:
    // /chunks/doors/pieces/0/left/value: expected an integer".
    EXPECT_EQ(std::string(e.what()).rfind(std::string("levels.json: /chunks/doors/pieces/0") + GetParam().message, 0), 0u)
        << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    LevelData, BadDoors,
    ::testing::Values(BadDoor{"UnknownType", R"({"left": {"type": "Divide", "value": 2}, "right": {"type": "Add", "value": 1}})",
                              "/left/type: expected Add, Multiply or Minus"},
                      BadDoor{"ZeroValue", R"({"left": {"type": "Add", "value": 0}, "right": {"type": "Add", "value": 1}})",
                              "/left/value: expected an integer in [1, 1000]"},
                      BadDoor{"StrayField", R"({"left": {"type": "Add", "value": 3, "colour": 1}, "right": {"type": "Add", "value": 1}})",
                              "/left/colour: unknown field"},
                      BadDoor{"OneRandom", R"({"left": {"random": true}, "right": {"type": "Add", "value": 1}})",
                              "/right: the other door is random"},
                      BadDoor{"MissingRight", R"({"left": {"type": "Add", "value": 3}})", "/right: missing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SquadHooks, SquadComponentsFromTheSettings) {
  HookScene h;
  const nlohmann::json cfg = nlohmann::json::parse(
      R"({"road": {"width": 12}, "squad": {"moveCoefficient": 8, "startRunners": 3, "slideCoefficient": [2, 1],
          "smoothFactor": 0.5}})");
  tv::GameObject *root = nullptr, *runners = nullptr, *camera = nullptr;
  // The objects are made inside the build callback, and the pointers are captured by reference so
  // the checks after it can use them.
  h.engine->Build([&] {
    root = tv::GameObject::Create("Squad");
    tv::GameObject::Create("SquadAmount", root->transform());
    runners = tv::GameObject::Create("Runners", root->transform());
    camera = tv::GameObject::Create("Camera");
    scene::SetupSquad(root, runners, camera, data::JsonReader(cfg, "game.json"));
  });
  auto* controller = root->GetComponent<SquadController>();
  ASSERT_TRUE(controller);
  EXPECT_FLOAT_EQ(controller->moveCoefficient, 8);
  // The width comes from the road section, so SetupSquad has to read more than the squad settings.
  EXPECT_FLOAT_EQ(controller->platformWidth, 12);
  EXPECT_EQ(root->GetComponent<Corvane::SlideInput>()->slideCoefficient, tv::Vec2(2, 1));
  EXPECT_FLOAT_EQ(camera->GetComponent<CameraFollow>()->smoothFactor, 0.5f);
  EXPECT_EQ(runners->transform()->childCount(), 3);
  EXPECT_TRUE(runners->GetComponent<SquadDetection>());
  Runner* r = runners->transform()->GetChild(0)->gameObject()->GetComponent<Runner>();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->gameObject()->tag, "Runner");
  // The field is a bit mask, not a layer number: Obstacle is layer 9, so the value is 1 << 9 =
  // 512.
  EXPECT_EQ(int(r->obstaclesLayer), 1 << 9);
  EXPECT_TRUE(r->animator);
  // The count reads over any crowd: a plate behind it, drawn over the runners nearest the camera.
  auto* count = runners->GetComponent<SquadFormation>()->squadAmountText.get();
  ASSERT_TRUE(count);
  EXPECT_GT(count->background.w, 0.3f);
  EXPECT_TRUE(count->drawOnTop);
  // Nothing but runners under the runners' parent (the bubble and the label live beside it).
  for (tv::Transform* t : runners->transform()->children()) EXPECT_TRUE(t->gameObject()->GetComponent<Runner>());
  // A drag reaches the controller through the scene's bindings.
  Corvane::UIManager::gameState = Corvane::UIManager::GameState::GAME;
  // No engine step follows, so the bound listener has to move the root during Invoke itself.
  root->GetComponent<Corvane::SlideInput>()->onMouseDrag.Invoke({0.25f, 0});
  EXPECT_NEAR(root->transform()->position().x, 0.3f * 2.0f, 1e-5);

  const nlohmann::json bad = nlohmann::json::parse(R"({"squad": {"moveCoeficient": 8}})");
  // The inner catch checks the exact text and rethrows, so EXPECT_THROW can still check the type.
  // Without the rethrow no exception would leave the block and the check would fail.
  EXPECT_THROW(
      {
        try {
          scene::SetupSquad(root, runners, camera, data::JsonReader(bad, "game.json"));
        } catch (const data::DataError& e) {
          EXPECT_STREQ(e.what(), "game.json: /squad/moveCoeficient: unknown field");
          throw;
        }
      },
      data::DataError);
}

}  // namespace
