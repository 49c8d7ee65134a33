// Every mesh and sprite name the game and its data use is in the window's tables (no name falls
// through to a stand-in picture): each authored level's scene, built and run for a moment, holds
// only renderers and images whose names resolve; so do the meshes named in assets/levels.json and
// the sprite names the game's components swap in later (collected keys, the grey upgrade).

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "game/economy/player_manager.h"
#include "game/level/mesh_names.h"
#include "game/services/remote_config_controller.h"
#include "platform/desktop/mesh_table.h"
#include "platform/desktop/sprites.h"
#include "platform/media/renderer.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace {

void CollectMeshes(const nlohmann::json& j, std::set<std::string>& out) {
  if (j.is_object()) {
    for (const auto& [key, value] : j.items()) {
      if (key == "mesh" && value.is_string()) out.insert(value.get<std::string>());
      CollectMeshes(value, out);
    }
  } else if (j.is_array()) {
    for (const auto& v : j) CollectMeshes(v, out);
  }
}

class GameNames : public testsupport::GameSceneTest {};

TEST_F(GameNames, EveryMeshAndSpriteTheGameUsesIsInTheWindowsTables) {
  std::set<std::string> meshes, sprites;
  std::ifstream in("assets/levels.json");
  ASSERT_TRUE(in) << "run from the source folder";
  const nlohmann::json levels = nlohmann::json::parse(in);
  CollectMeshes(levels, meshes);
  const size_t fromData = meshes.size();

  for (size_t level = 0; level < levels["levels"].size(); ++level) {
    SCOPED_TRACE("level " + std::to_string(level + 1));
    StartGame(false);
    SetInt("LEVEL", int(level));
    LoadScene();
    FirstFrame();
    ASSERT_TRUE(Press("StartButton"));
    StepSeconds(1.0f);
    engine->ForEachObject([&](tv::GameObject* go) {
      // Particle renderers are drawn by their particle system, not by mesh.
      if (auto* r = go->GetComponent<tv::Renderer>(); r && !dynamic_cast<tv::ParticleSystemRenderer*>(r))
        meshes.insert(r->mesh);
      if (auto* img = go->GetComponent<tv::Image>(); img && !img->sprite.empty()) sprites.insert(img->sprite);
    });
    if (RemoteConfigController* rc = RemoteConfigController::instance.get()) {
      sprites.insert(rc->keysCollect);
      sprites.insert(rc->keyNotCollect);
    }
    if (PlayerManager* pm = PlayerManager::instance.get()) {
      sprites.insert(pm->runnerDoubleSprite);
      sprites.insert(pm->runnerDoubleGraySprite);
    }
    TearDown();
  }
  EXPECT_GT(meshes.size(), fromData) << "the scenes add meshes of their own (runners, doors, the fortress)";
  EXPECT_GT(sprites.size(), 5u);
  for (const std::string& m : meshes) EXPECT_NE(desktop::FindMeshKind(m), nullptr) << "mesh \"" << m << "\"";
  for (const std::string& s : sprites) EXPECT_NE(desktop::FindSprite(s), nullptr) << "sprite \"" << s << "\"";
}

// The data files are checked at load against the game's list of mesh names; the window draws
// exactly those.
TEST(GameMeshNames, AreTheWindowsMeshTable) {
  std::set<std::string> game, window;
  for (std::string_view n : pieces::MeshNames()) EXPECT_TRUE(game.insert(std::string(n)).second) << "twice: " << n;
  for (const desktop::MeshKind& k : desktop::MeshKinds()) window.insert(std::string(k.name));
  EXPECT_EQ(game, window) << "a mesh added to the window's table goes into game/level/mesh_names.cpp too";
}

}  // namespace
