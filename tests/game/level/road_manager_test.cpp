/*
 * Builds a RoadManager over template pieces and an in-memory store, then fires the UIManager
 * events that the game's buttons and results would fire. The level index comes from the "LEVEL"
 * entry and picks a sequence, or a random one once it is past the list; the pieces become children
 * of the manager, where the tests read their names and positions. The store has to be filled
 * before Make, whose first Step builds the road. RoadManager::randomLevelno,
 * UIManager::isGameOverRetry and the events are static and outlive any one manager.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/flow/static_state.h"
#include "game/flow/ui_manager.h"
#include "game/level/road_manager.h"
#include "platform/engine/engine.h"
#include "platform/store/player_prefs.h"
#include "platform/store/store.h"

namespace {

using Corvane::LevelSequence;
using Corvane::RoadChunk;
using Corvane::RoadManager;
using Corvane::UIManager;

// A road manager over `sequences` one-piece levels (piece i has length 10 + i) or over one level of
// the given lengths, with the finish piece 5 long.
class RoadManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed is fixed so that draws taken from the engine repeat from run to run.
    engine = std::make_unique<tv::Engine>(tv::EngineConfig{.seed = 3});
    engine->SetStore(&store);
  }
  void TearDown() override {
    // The engine goes first, so its objects are gone before the statics they use are reset.
    engine.reset();
    game::ResetStatics();
  }

  // A template is only the pattern that road pieces are spawned from. Its length decides how far
  // along z the next piece starts.
  tv::Ref<RoadChunk> Template(float length, const std::string& name) {
    tv::GameObject* t = tv::GameObject::CreateTemplate(name);
    auto* c = t->AddComponent<RoadChunk>();
    c->length = length;
    return c;
  }

  // Piece k of level i is named "Li_k", so the names of the spawned pieces tell which sequence was
  // built and in what order. The manager's fields are filled inside Build, before the Step that
  // reads them.
  RoadManager* Make(const std::vector<std::vector<float>>& levels, bool debug = false, int levelToPlay = 0) {
    RoadManager* rm = nullptr;
    engine->Build([&] {
      tv::GameObject* go = tv::GameObject::Create("RoadManager");
      rm = go->AddComponent<RoadManager>();
      rm->DEBUG = debug;
      rm->levelToPlay = levelToPlay;
      rm->finishChunk = Template(5, "Finish");
      for (size_t i = 0; i < levels.size(); ++i) {
        LevelSequence seq;
        for (size_t k = 0; k < levels[i].size(); ++k)
          seq.chunks.push_back(Template(levels[i][k], "L" + std::to_string(i) + "_" + std::to_string(k)));
        rm->levelSequences.push_back(seq);
      }
    });
    engine->Step();  // first frame: the road is built
    return rm;
  }

  static std::vector<std::vector<float>> Levels(int n) {
    std::vector<std::vector<float>> out;
    for (int i = 0; i < n; ++i) out.push_back({float(10 + i)});
    return out;
  }

  // The piece names under the road manager, in order.
  static std::vector<std::string> Pieces(RoadManager* rm) {
    std::vector<std::string> out;
    // Spawned pieces carry the plain name of their template, and the tests rely on that to
    // recognise them.
    for (tv::Transform* c : rm->transform()->children()) out.push_back(c->gameObject()->name);
    return out;
  }

  // Declared before the engine, which holds its address, so that it is destroyed after it.
  tv::MemoryStore store;
  std::unique_ptr<tv::Engine> engine;
};

TEST_F(RoadManagerTest, PiecesGoEndToEndAndTheFinishPositionIsTheRoadEnd) {
  // Each piece starts where the lengths before it add up: 0, 30 and 30 + 40 = 70. The road ends at
  // 70 + 50 = 120.
  RoadManager* rm = Make({{30, 40, 50}});
  ASSERT_EQ(rm->transform()->childCount(), 3);
  EXPECT_FLOAT_EQ(rm->transform()->GetChild(0)->position().z, 0);
  EXPECT_FLOAT_EQ(rm->transform()->GetChild(1)->position().z, 30);
  EXPECT_FLOAT_EQ(rm->transform()->GetChild(2)->position().z, 70);
  EXPECT_EQ(rm->finishPos, tv::Vec3(0, 0, 120));
  EXPECT_EQ(RoadManager::GetFinishPosition(), tv::Vec3(0, 0, 120));
  // The finish piece is listed but not spawned.
  ASSERT_EQ(rm->levelChunks.size(), 4u);
  EXPECT_EQ(rm->levelChunks.back(), rm->finishChunk);
}

TEST_F(RoadManagerTest, RetryRebuildsTheSameRoadWithTheFinishPieceAfterIt) {
  RoadManager* rm = Make({{30, 40, 50}});
  UIManager::onRetryButtonPressed.Invoke();
  // Detached at once, so the old pieces no longer count although they die at the end of the frame.
  EXPECT_EQ(Pieces(rm), (std::vector<std::string>{"L0_0", "L0_1", "L0_2", "Finish"}));
  // The finish piece stands at the road end, and its own length of 5 is not added, so finishPos
  // stays 120 and does not become 125.
  EXPECT_FLOAT_EQ(rm->transform()->GetChild(3)->position().z, 120);
  EXPECT_EQ(rm->finishPos, tv::Vec3(0, 0, 120));  // unchanged
  engine->Step();
  EXPECT_EQ(rm->transform()->childCount(), 4);
}

TEST_F(RoadManagerTest, StoredLevelPicksTheSequence) {
  store.SetInt("LEVEL", 19);
  RoadManager* rm = Make(Levels(20));
  EXPECT_EQ(rm->level, 19);
  EXPECT_EQ(Pieces(rm), std::vector<std::string>{"L19_0"});
  // Despite its name, randomLevelno also holds the index when the stored level is inside the list.
  EXPECT_EQ(RoadManager::randomLevelno, 19);
}

TEST_F(RoadManagerTest, PastTheLastLevelARandomSequenceIsDrawnAndRemembered) {
  // Twenty levels have the indices 0 to 19, so 20 is the first one past the end.
  store.SetInt("LEVEL", 20);
  std::set<int> drawn;
  for (int run = 0; run < 40; ++run) {
    RoadManager* rm = Make(Levels(20));
    ASSERT_GE(RoadManager::randomLevelno, 0);
    ASSERT_LT(RoadManager::randomLevelno, 20);
    EXPECT_EQ(Pieces(rm), std::vector<std::string>{"L" + std::to_string(RoadManager::randomLevelno) + "_0"});
    drawn.insert(RoadManager::randomLevelno);
    // Destruction completes during the Step, so the old manager has left before the next one is
    // made and only one answers the events.
    tv::Destroy(rm->gameObject());
    engine->Step();
  }
  EXPECT_GT(drawn.size(), 5u);  // a draw, not a fixed pick
}

// Stored values are never validated; a negative index must not reach the sequence list.
TEST_F(RoadManagerTest, ANegativeStoredLevelBuildsAValidSequence) {
  store.SetInt("LEVEL", -3);
  RoadManager* rm = Make(Levels(4));
  EXPECT_GE(RoadManager::randomLevelno, 0);
  EXPECT_LT(RoadManager::randomLevelno, 4);
  EXPECT_EQ(rm->transform()->childCount(), 1);
}

TEST_F(RoadManagerTest, AfterAGameOverPastTheLastLevelTheSameSequenceIsReplayed) {
  store.SetInt("LEVEL", 25);
  RoadManager* rm = Make(Levels(20));
  const int first = RoadManager::randomLevelno;
  // With this flag set, a rebuild past the end keeps the remembered index instead of drawing a new
  // one.
  UIManager::isGameOverRetry = true;
  for (int i = 0; i < 10; ++i) {
    UIManager::onNextLevelButtonPressed.Invoke();  // any rebuild through SpawnLevel
    EXPECT_EQ(RoadManager::randomLevelno, first);
  }
  // A new road manager (the reload) also replays it.
  tv::Destroy(rm->gameObject());
  // Finishes the destruction first; the remembered index is static and so survives the old
  // manager.
  engine->Step();
  Make(Levels(20));
  EXPECT_EQ(RoadManager::randomLevelno, first);
}

TEST_F(RoadManagerTest, AfterALevelCompletePastTheLastLevelTheNextButtonDrawsAgain) {
  store.SetInt("LEVEL", 20);
  RoadManager* rm = Make(Levels(20));
  // The sequence drawn by the first build counts too, so the set starts with it.
  std::set<int> drawn{RoadManager::randomLevelno};
  UIManager::isGameOverRetry = false;
  for (int i = 0; i < 30; ++i) {
    UIManager::onLevelCompleteSet.Invoke();
    UIManager::onNextLevelButtonPressed.Invoke();
    drawn.insert(RoadManager::randomLevelno);
  }
  EXPECT_GT(drawn.size(), 5u);
  // Completions keep counting past the list: 20 + 30 rounds = 50, whatever sequence was drawn in
  // between.
  EXPECT_EQ(rm->level, 50);
  EXPECT_EQ(store.GetInt("LEVEL"), 50);
}

TEST_F(RoadManagerTest, LevelCompleteStoresTheNextIndexAndNextBuildsIt) {
  RoadManager* rm = Make(Levels(5));
  EXPECT_EQ(Pieces(rm), std::vector<std::string>{"L0_0"});
  // Completing a level raises the index and stores it; the Next button then builds the road for
  // that index, here from 0 to 1.
  UIManager::onLevelCompleteSet.Invoke();
  EXPECT_EQ(store.GetInt("LEVEL"), 1);
  EXPECT_EQ(rm->level, 1);
  UIManager::onNextLevelButtonPressed.Invoke();
  EXPECT_EQ(Pieces(rm), std::vector<std::string>{"L1_0"});
}

// With five levels, levelToPlay 3 is a valid index and must be played as it is, while 25 lies past
// the end and gives a random index from 0 to 4.
struct DebugCase {
  int levelToPlay;
  bool random;
};
void PrintTo(const DebugCase& c, std::ostream* os) { *os << "levelToPlay " << c.levelToPlay; }
class RoadManagerDebugTest : public RoadManagerTest, public ::testing::WithParamInterface<DebugCase> {};

TEST_P(RoadManagerDebugTest, DebugPlaysTheChosenLevelWhileCompletionsStillCount) {
  store.SetInt("LEVEL", 1);
  RoadManager* rm = Make(Levels(5), /*debug=*/true, GetParam().levelToPlay);
  for (int i = 0; i < 3; ++i) {
    if (GetParam().random) {
      EXPECT_GE(RoadManager::randomLevelno, 0);
      EXPECT_LT(RoadManager::randomLevelno, 5);
    } else {
      // The played index stays at the chosen level although each completion raises the stored one.
      EXPECT_EQ(RoadManager::randomLevelno, GetParam().levelToPlay);
    }
    UIManager::onLevelCompleteSet.Invoke();
    UIManager::onNextLevelButtonPressed.Invoke();
  }
  // The store started at 1 and three levels were completed: 1 + 3 = 4.
  EXPECT_EQ(store.GetInt("LEVEL"), 4);
  EXPECT_EQ(rm->level, 4);
}

INSTANTIATE_TEST_SUITE_P(Levels, RoadManagerDebugTest, ::testing::Values(DebugCase{3, false}, DebugCase{25, true}));

TEST_F(RoadManagerTest, DestroyedManagerLeavesTheEvents) {
  RoadManager* rm = Make(Levels(3));
  EXPECT_TRUE(UIManager::onLevelCompleteSet.HasListeners());
  // The events are static, so a manager that stayed registered would be called after its
  // destruction.
  tv::Destroy(rm->gameObject());
  engine->Step();
  EXPECT_FALSE(UIManager::onLevelCompleteSet.HasListeners());
  EXPECT_FALSE(UIManager::onNextLevelButtonPressed.HasListeners());
  EXPECT_FALSE(UIManager::onRetryButtonPressed.HasListeners());
  EXPECT_FALSE(RoadManager::instance);
  UIManager::onLevelCompleteSet.Invoke();  // nothing left to call
  // A listener left behind would have stored 1 here.
  EXPECT_EQ(store.GetInt("LEVEL"), 0);
}

}  // namespace
