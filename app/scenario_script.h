#pragma once
// A scenario file and the player that plays it into a running game, frame by frame. The headless
// runner (`tarnvale scenario`) and the window (`tarnvale play --script`) both drive the game through
// this one piece, so a file gives the same run in both.
//
//   ScenarioFile f = LoadScenarioFile(path);          // throws data::DataError naming the place
//   tv::Engine engine({.seed = f.seed});
//   auto run = StartScriptedGame(engine, f, common);   // keys and level stored, scene loaded
//   ScenarioPlayer player(f, "tarnvale scenario");
//   player.AfterStep(0, run->game());                   // probes of frame 0
//   for (int frame = 1; frame <= f.frames; ++frame) {
//     player.BeforeStep(frame, engine);                 // that frame's inputs
//     engine.Step();
//     player.AfterStep(frame, run->game());             // that frame's probes, checked
//   }
//   return player.status();
//
// The file format is described in app/scenario.cpp and examples/README.md.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "app/scenario_values.h"
#include "platform/engine/math.h"

namespace tv {
class Engine;
}
namespace scene {
class GameBootstrap;
}

namespace app {

// Exit statuses of a scripted run.
constexpr int kScenarioBadFile = 2;
constexpr int kScenarioExpectationFailed = 3;

struct ScenarioInput {
  enum class Action { Press, Drag, Release, Button, Back, Focus, Network, Reward, Home, CloseAd };
  int frame = 0;
  Action action = Action::Press;
  float x = 0, y = 0;
  bool hasY = false;
  bool touch = false;
  int pointer = 1;  // press, drag, release: 2 for the second finger
  bool on = true;
  int coins = 0;  // Reward: paid through the game's coin counter
  std::string name;
  std::string path;  // JSON pointer of the entry
};

// One named object a probe reads. It prints under "objects" by `key`: the "as" name, else the
// object's name, with "#index" when an index was given.
struct ScenarioObjectRead {
  std::string key;
  std::string name;
  std::string within;  // only objects below one of this name; empty: anywhere
  int index = 0;       // among the live objects of that name, oldest first
  std::vector<std::string> properties;
  nlohmann::json expect;  // null when absent
  std::string path;
};

struct ScenarioProbe {
  int frame = 0;
  std::string label;
  std::vector<std::string> fields;
  std::vector<std::string> keys;
  std::vector<std::string> textKeys;
  std::vector<std::string> panels;
  std::vector<ScenarioObjectRead> objects;
  nlohmann::json expect;  // null when absent
  std::string path;
  std::vector<ProbeReference> references;  // to earlier probes, checked when the file loads
};

struct ScenarioFile {
  std::string file;
  // Settings laid over assets/game.json for this run (a merge patch); null when none.
  nlohmann::json tuning;
  // A saved game to start from: a folder the run plays on a copy of; empty when none.
  std::string dataDir;
  std::string description;
  // The remote configuration this run fetches (an address; a bare path names a file beside the
  // scenario file) and the simulated ad network's settings ("fill=0,latency=1").
  std::optional<std::string> remoteConfig;
  std::string ads;
  uint64_t seed = 1;
  std::optional<int> level;
  std::vector<std::pair<std::string, std::variant<int, std::string>>> keys;
  int screenWidth = 0, screenHeight = 0;  // 0: not given
  int frames = 0;
  std::vector<ScenarioInput> inputs;  // by frame, file order within a frame
  std::vector<ScenarioProbe> probes;  // likewise
};

// Reads and checks a whole file. Pointer positions are checked against the file's screen, or the
// current tv::Screen size when it gives none. Throws data::DataError "<file>: <pointer>: <what>".
ScenarioFile LoadScenarioFile(const std::string& path);

// Refuses command-line options the file decides (a --data-dir beside the file's own "dataDir").
void CheckScriptOptions(const ScenarioFile& f, const CommonOptions& common);

// The game of one scripted run, and the copy of the file's data folder it plays on (removed when
// the run ends).
class ScriptedGame {
 public:
  ScriptedGame(tv::Engine& engine, const ScenarioFile& f, const CommonOptions& common);
  ~ScriptedGame();
  scene::GameBootstrap& game() { return *game_; }

 private:
  std::filesystem::path copy_;
  std::unique_ptr<scene::GameBootstrap> game_;
};

// Starts the game for a scripted run on `engine` (made with the file's seed): fresh game statics;
// the keys in memory, in --data-dir, or in a fresh copy of the file's "dataDir"; the file's level
// and keys stored; then the gameplay scene loaded.
std::unique_ptr<ScriptedGame> StartScriptedGame(tv::Engine& engine, const ScenarioFile& f, const CommonOptions& common);

// The exit status for an error out of a scripted run of `f`'s file: the bad-file status for the
// file's own problems (the message names it), 1 for the rest (the game's data files, the store).
int ScriptErrorStatus(const std::string& file, const std::exception& e);

class ScenarioPlayer {
 public:
  // `program` prefixes the messages on `err` ("tarnvale scenario"); probes print on `out`, one JSON
  // object per line, flushed at once.
  ScenarioPlayer(const ScenarioFile& f, std::string program);
  ScenarioPlayer(const ScenarioFile& f, std::string program, std::ostream& out, std::ostream& err);

  // Feeds the inputs of `frame` (>= 1) and of any earlier frame not fed yet; call just before the
  // engine step that makes that frame. Throws data::DataError for a button that is not there.
  void BeforeStep(int frame, tv::Engine& engine);
  // Prints and checks the probes of `frame` and of any earlier frame not printed yet; call after
  // the step (frame 0: before the first step). Throws data::DataError for a panel that is not there.
  void AfterStep(int frame, scene::GameBootstrap& game);

  // 0, or kScenarioExpectationFailed once an expectation did not hold.
  int status() const { return status_; }
  // Probes not printed yet (a run stopped early) and the first of them.
  size_t probesLeft() const { return f_.probes.size() - nextProbe_; }
  const ScenarioProbe* nextProbe() const { return probesLeft() ? &f_.probes[nextProbe_] : nullptr; }

 private:
  void Apply(const ScenarioInput& in, tv::Engine& engine);
  nlohmann::ordered_json Probe(const ScenarioProbe& p, scene::GameBootstrap& game);
  void Check(const ScenarioProbe& p, const nlohmann::ordered_json& got);
  const nlohmann::ordered_json* Earlier(const std::string& label, const std::vector<std::string>& value) const;
  std::string Where(const std::string& path) const;

  const ScenarioFile& f_;
  std::string program_;
  std::ostream& out_;
  std::ostream& err_;
  size_t nextInput_ = 0, nextProbe_ = 0;
  std::vector<nlohmann::ordered_json> printed_;  // the lines of the probes printed so far
  int status_ = 0;
  tv::Vec2 pointer_{0, 0}, secondPointer_{0, 0};
  bool backUpPending_ = false;
};

}  // namespace app
