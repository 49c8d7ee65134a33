/*
 * Checks the loader of the game's two JSON asset files from both sides. The shipped files must
 * load and meet a few content rules, and a table of single edits to those same files must each be
 * refused with an exact message prefix. Each table case loads its own document, changes one spot,
 * and hands it to the parser the file name selects. The last test goes through the whole bootstrap
 * with a file that isn't valid JSON and checks that no scene becomes active.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "game/scene/game_bootstrap.h"
#include "game/scene/game_data.h"

namespace {

using nlohmann::json;
using scene::LevelLibrary;

const std::string kAssets = TARNVALE_ASSETS_DIR;

// The second argument is the name that errors show in place of the real path, which keeps expected
// messages independent of where the assets are.
json LoadAsset(const std::string& name) { return data::LoadJsonFile(kAssets + "/" + name, "assets/" + name); }

TEST(GameDataTest, ShippedFilesLoadWithTwentyLevelsEndingAtAFortress) {
  scene::GameConfig cfg = scene::LoadGameConfig(kAssets + "/game.json", "assets/game.json");
  LevelLibrary lib = scene::LoadLevelLibrary(kAssets + "/levels.json", "assets/levels.json");
  EXPECT_GE(lib.levels.size(), 20u);
  EXPECT_GT(cfg.roadWidth, 0);
  // A level's chunks are indices into lib.chunks, so the last index leads to the chunk that ends
  // the level.
  for (const scene::LevelSpec& level : lib.levels)
    EXPECT_TRUE(lib.chunks[size_t(level.chunks.back())].hasFortress) << level.name;
  // Every hazard kind of the road appears somewhere.
  std::set<int> kinds;
  // This walks the whole chunk library, so a kind counts even if no level lays its chunk. Only a
  // piece's own animation is looked at.
  for (const scene::ChunkSpec& c : lib.chunks)
    for (const scene::PieceSpec& p : c.pieces)
      if (p.animated) kinds.insert(p.animation);
  // The range is written by hand: an added kind 15 goes unchecked until the bound is raised. Kind
  // 0 is not required.
  for (int k = 1; k <= 14; ++k) EXPECT_TRUE(kinds.count(k)) << "animation kind " << k << " is never placed";
}

struct BadCase {
  const char* file;        // "game.json" or "levels.json"
  const char* pointer;     // where to change the shipped file
  json value;              // the new value (null: remove the entry)
  const char* expected;    // the start of the message
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadCase;
// failures then show the file and pointer instead of raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.file << " " << c.pointer; }

class BadDataTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDataTest, ErrorNamesTheFileThePathAndWhatWasExpected) {
  const BadCase& c = GetParam();
  json doc = LoadAsset(c.file);
  json::json_pointer ptr(c.pointer);
  if (c.value.is_null()) {
    // at() throws when the parent path is gone from the shipped file, and this is outside the try
    // block, so a stale case fails instead of passing.
    json& parent = doc.at(ptr.parent_pointer());
    if (parent.is_array()) {
      // An array can't be erased by string key, so the last token becomes an index: ".../parts/1"
      // erases element 1 and the later parts move down by one.
      parent.erase(std::stoul(ptr.back()));
    } else {
      parent.erase(ptr.back());
    }
  } else {
    // Assigning through a pointer also creates a missing object key, which is how the "colour"
    // case adds a field the parser doesn't know.
    doc[ptr] = c.value;
  }
  const std::string display = std::string("assets/") + c.file;
  try {
    if (std::string(c.file) == "game.json") {
      scene::ParseGameConfig(doc, display);
    } else {
      scene::ParseLevelLibrary(doc, display);
    }
    FAIL() << "accepted";
  } catch (const data::DataError& e) {
    // rfind with position 0 can match only at the start, so this is a prefix test; expected texts
    // may stop before a long list of names ends.
    EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
  }
}

// Pointers use array positions in the shipped files, so reordering pieces, parts or levels can
// break cases here. The reported path may differ from the edited one: a removed "clip" is reported
// at its player, and a one-chunk level at its last chunk, index 0.
INSTANTIATE_TEST_SUITE_P(
    Files, BadDataTest,
    ::testing::Values(
        BadCase{"game.json", "/road/width", json("wide"), "assets/game.json: /road/width: expected a number, found a string"},
        BadCase{"game.json", "/road/width", nullptr, "assets/game.json: /road/width: missing"},
        BadCase{"game.json", "/layers/Obstacle", json(40), "assets/game.json: /layers/Obstacle: expected an integer in [0, 31]"},
        BadCase{"game.json", "/sounds/0/type", json("Noise"), "assets/game.json: /sounds/0/type: expected \"Sound\" or \"Music\""},
        BadCase{"game.json", "/soundPlayers/fireworks/clip", nullptr, "assets/game.json: /soundPlayers/fireworks: expected a \"clip\" or \"clips\""},
        BadCase{"game.json", "/soundPlayers/bossFight/loopWaitTime", json(-1), "assets/game.json: /soundPlayers/bossFight/loopWaitTime: expected a number in [0, 600]"},
        BadCase{"game.json", "/player/privacyPolicySite", json("http://x"), "assets/game.json: /player/privacyPolicySite: expected an https"},
        BadCase{"levels.json", "/levels/2/chunks/1", json("nowhere"),
                "assets/levels.json: /levels/2/chunks/1: expected the name of a chunk, found \"nowhere\""},
        BadCase{"levels.json", "/levels/0/chunks", json::array({"start"}),
                "assets/levels.json: /levels/0/chunks/0: expected the level to end with a chunk holding a fortress"},
        BadCase{"levels.json", "/chunks/saw_slide/pieces/0/animation/kind", json("Wobble"),
                "assets/levels.json: /chunks/saw_slide/pieces/0/animation/kind: expected one of None, SpikeMove"},
        BadCase{"levels.json", "/chunks/saw_slide/length", json(0),
                "assets/levels.json: /chunks/saw_slide/length: expected a number in [1, 10000]"},
        BadCase{"levels.json", "/chunks/hole_left/pieces/0/collider", nullptr,
                "assets/levels.json: /chunks/hole_left/pieces/0: a hole needs a \"collider\""},
        BadCase{"levels.json", "/chunks/key/pieces/0/colour", json("gold"),
                "assets/levels.json: /chunks/key/pieces/0/colour: unknown field"},
        BadCase{"levels.json", "/chunks/key/pieces/0/kind", json("chest"),
                "assets/levels.json: /chunks/key/pieces/0/kind: expected one of breakable, cannon, doorPair, enemyGroup, "
                "fortress, hazard, hole, key, prop, sign"},
        BadCase{"levels.json", "/chunks/hole_left/pieces/0/mesh", json("Hole"),
                "assets/levels.json: /chunks/hole_left/pieces/0/mesh: expected a mesh (one of cube, sphere, "},
        BadCase{"levels.json", "/chunks/saw_slide/pieces/0/mesh", json(7),
                "assets/levels.json: /chunks/saw_slide/pieces/0/mesh: expected a string, found an integer"},
        BadCase{"levels.json", "/chunks/fortress/pieces/1/parts/5/children/0/mesh", json("tower"),
                "assets/levels.json: /chunks/fortress/pieces/1/parts/5/children/0/mesh: expected a mesh (one of cube, "},
        BadCase{"levels.json", "/chunks/enemies_small/pieces/0/mesh", json("cube"),
                "assets/levels.json: /chunks/enemies_small/pieces/0/mesh: unknown field"},
        BadCase{"levels.json", "/chunks/enemies_small/pieces/0/amount", nullptr,
                "assets/levels.json: /chunks/enemies_small/pieces/0: an enemyGroup needs a \"amount\""},
        BadCase{"levels.json", "/chunks/fortress/pieces/1/parts/1", nullptr,
                "assets/levels.json: /chunks/fortress/pieces/1/parts: expected a part named \"EndTrigger\""},
        BadCase{"levels.json", "/chunks/fortress/pieces/1/parts/5/children/0/name", json("Gates"),
                "assets/levels.json: /chunks/fortress/pieces/1/parts: expected one part named \"Gates\""},
        BadCase{"levels.json", "/chunks/fortress/pieces/1/parts/0/trigger", json::array({1, 2}),
                "assets/levels.json: /chunks/fortress/pieces/1/parts/0/trigger: expected an array of 3 numbers"},
        BadCase{"levels.json", "/chunks/fortress/pieces/0/text", json(""),
                "assets/levels.json: /chunks/fortress/pieces/0/text: expected 1 to 24 characters"},
        BadCase{"levels.json", "/finishChunk", json("end"), "assets/levels.json: /finishChunk: expected the name of a chunk"},
        BadCase{"levels.json", "/levels", json::array(), "assets/levels.json: /levels: expected a non-empty array"}));

TEST(GameDataTest, BootstrapStopsOnABadFileAndRegistersNothing) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarnvale_bad_assets";
  std::filesystem::create_directories(dir);
  // Overwriting matters because a failed run returns before the cleanup below and leaves its copy
  // behind.
  std::filesystem::copy_file(kAssets + "/game.json", dir / "game.json", std::filesystem::copy_options::overwrite_existing);
  {
    // The inner scope closes the stream, so the text is on disk before the bootstrap reads it.
    std::ofstream out(dir / "levels.json");
    out << "{\n  \"chunks\": {\n    \"start\": {\"length\": 30,}\n  }\n}\n";
  }
  // Declared outside the try block so that its state can still be checked after the constructor
  // has thrown.
  tv::Engine engine;
  scene::GameSetup setup;
  setup.memoryStore = true;
  setup.assetsDir = dir.string();
  try {
    scene::GameBootstrap game(engine, setup);
    FAIL() << "started with a broken file";
  } catch (const data::DataError& e) {
    const std::string what = e.what();
    // Data read from another folder is named by its real path.
    EXPECT_EQ(what.rfind((dir / "levels.json").string() + ": line 3, column ", 0), 0u) << what;
    EXPECT_NE(what.find("not valid JSON"), std::string::npos) << what;
  }
  EXPECT_EQ(engine.activeSceneIndex(), -1);
  std::filesystem::remove_all(dir);
}

}  // namespace
