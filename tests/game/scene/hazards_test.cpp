// Every hazard of the authored levels kills runners that run into it. Each hazard piece of
// assets/levels.json is played alone in the real gameplay scene of a level that holds it: rows of
// runners (copies of the game's runner template) run down the road through its chunk at the
// squad's speed, in lanes across the whole road, early in the level and again a minute later (the
// hammers' swing drifts a little every cycle, so a hazard has to stay deadly as the level goes on).

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/level/road_chunk.h"
#include "game/level/road_manager.h"
#include "game/level/road_piece.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_formation.h"
#include "platform/engine/time.h"
#include "platform/media/renderer.h"
#include "support/game_fixture.h"

namespace {

struct HazardCase {
  std::string chunk;
  int piece = 0;  // index among the chunk's pieces
  std::string name;
  std::string animation;
  int level = 0;  // the first authored level that lays the chunk
};

std::vector<HazardCase> AuthoredHazards() {
  std::vector<HazardCase> out;
  std::ifstream in("assets/levels.json");
  if (!in) return out;
  const nlohmann::json doc = nlohmann::json::parse(in);
  for (const auto& [chunk, spec] : doc["chunks"].items()) {
    int level = -1;
    for (size_t i = 0; i < doc["levels"].size() && level < 0; ++i)
      for (const auto& c : doc["levels"][i]["chunks"])
        if (c == chunk) level = int(i);
    const auto& pieces = spec["pieces"];
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].value("kind", "") != "hazard") continue;
      std::string animation = pieces[i].contains("animation") ? pieces[i]["animation"].value("kind", "None") : "None";
      out.push_back({chunk, int(i), pieces[i].value("name", ""), animation, level});
    }
  }
  return out;
}

// Runs straight down the road at the squad's speed until it is past `endZ`, then leaves; counts
// its runner into `exploded` when it dies by explosion (a hazard, not a hole).
class RunStraight : public tv::Behaviour<RunStraight> {
 public:
  float endZ = 0;
  int* exploded = nullptr;
  void Update() override {
    Runner* runner = gameObject()->GetComponent<Runner>();
    if (runner && runner->isDead) {
      if (exploded && !runner->renderer->enabled()) ++*exploded;
      exploded = nullptr;
      return;
    }
    tv::Transform* t = transform();
    tv::Vec3 p = t->position();
    p.z += SquadController::kRunSpeed * tv::Time::deltaTime();
    t->SetPosition(p);
    if (p.z > endZ) tv::Destroy(gameObject());
  }
};

void PrintTo(const HazardCase& c, std::ostream* os) { *os << c.chunk << "/" << c.piece << " " << c.name; }

class AuthoredHazard : public testsupport::GameSceneTest, public ::testing::WithParamInterface<HazardCase> {
 protected:
  // The pieces of the laid road: the target piece stays, every other piece that can kill or swallow
  // a runner is taken out, so every death counts for the target.
  tv::GameObject* IsolateTarget(float& chunkZ, float& chunkLength) {
    const HazardCase& c = GetParam();
    tv::GameObject* target = nullptr;
    Corvane::RoadManager* rm = Corvane::RoadManager::instance.get();
    if (!rm) return nullptr;
    for (tv::Transform* chunk : rm->transform()->children()) {
      const bool isChunk = chunk->gameObject()->name == "Chunk_" + c.chunk && !target;
      int index = 0;
      for (tv::Transform* t : chunk->children()) {
        auto* piece = t->gameObject()->GetComponent<Corvane::RoadPiece>();
        if (!piece) continue;
        if (isChunk && index++ == c.piece) {
          target = t->gameObject();
          chunkZ = chunk->position().z;
          chunkLength = chunk->gameObject()->GetComponent<Corvane::RoadChunk>()->length;
        } else if (piece->kind == "hazard" || piece->kind == "hole" || piece->kind == "breakable") {
          t->gameObject()->SetActive(false);
        }
      }
    }
    return target;
  }

  // Rows of runners across the road, one every 0.25 s for `seconds`; returns how many exploded.
  int RunRows(tv::GameObject* crowd, const tv::GameObject* runnerTemplate, float fromZ, float toZ, float seconds) {
    int exploded = 0;
    const int rows = int(seconds / 0.25f);
    for (int row = 0; row < rows; ++row) {
      for (float x = -4.5f; x <= 4.51f; x += 0.5f) {
        tv::GameObject* r = tv::Instantiate(runnerTemplate, tv::Vec3(x, 0, fromZ), tv::QuatIdentity(), crowd->transform());
        auto* run = r->AddComponent<RunStraight>();
        run->endZ = toZ;
        run->exploded = &exploded;
      }
      StepSeconds(0.25f);
    }
    StepSeconds((toZ - fromZ) / SquadController::kRunSpeed + 0.5f);
    return exploded;
  }
};

TEST(AuthoredHazards, AreAllFound) { EXPECT_GE(AuthoredHazards().size(), 10u); }

TEST_P(AuthoredHazard, KillsRunnersThatRunIntoIt) {
  const HazardCase& c = GetParam();
  ASSERT_GE(c.level, 0) << c.chunk << " is laid by no level";
  StartGame(false);
  SetInt("LEVEL", c.level);
  LoadScene();
  FirstFrame();
  float chunkZ = 0, length = 0;
  tv::GameObject* target = IsolateTarget(chunkZ, length);
  ASSERT_NE(target, nullptr) << "no piece " << c.piece << " in Chunk_" << c.chunk;
  auto* formation = Find("Runners")->GetComponent<SquadFormation>();
  ASSERT_TRUE(formation && formation->runnerPrefab);
  const tv::GameObject* runnerTemplate = formation->runnerPrefab->gameObject();

  // The crowd's parent keeps a child of its own, so no death here is ever the squad's last.
  tv::GameObject* crowd = tv::GameObject::Create("TestCrowd");
  tv::GameObject::Create("Anchor", crowd->transform());
  const float fromZ = chunkZ - 2, toZ = chunkZ + length + 2;

  const int early = RunRows(crowd, runnerTemplate, fromZ, toZ, 6);
  StepSeconds(50);
  const int late = RunRows(crowd, runnerTemplate, fromZ, toZ, 6);
  EXPECT_GT(early, 0) << c.name << " (" << c.animation << ") in " << c.chunk << " killed nobody early in the level";
  EXPECT_GT(late, 0) << c.name << " (" << c.animation << ") in " << c.chunk << " killed nobody a minute in";
  // A hazard the squad can get past: it never takes every runner of the crowd.
  EXPECT_LT(early, 24 * 19);
}

INSTANTIATE_TEST_SUITE_P(Levels, AuthoredHazard, ::testing::ValuesIn(AuthoredHazards()), [](const auto& info) {
  std::string n = info.param.chunk + "_" + std::to_string(info.param.piece) + "_" + info.param.animation;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

}  // namespace
