// `tarnvale scenario FILE.json`: a scripted headless run of the real game.
//
// The file seeds stored keys, picks the level and the random seed, plays timed inputs through the
// same paths a player's window uses (queued pointer events, buttons pressed by object name through
// the UI router, the back key, focus changes, the network switch) and asks for probes of the game's
// state at given frames. Each probe prints as one JSON object per line on stdout.
//
// {
//   "description": "what the run shows",          optional
//   "seed": 7,                                     random seed (default 1)
//   "level": 0,                                    stored "LEVEL" before the scene loads (optional)
//   "keys": {"Coin": 500, "DailySpinTimerEndDate": ""},   stored keys to seed (ints or texts)
//   "tuning": {"squad": {"startRunners": 3}},      laid over assets/game.json for this run
//   "dataDir": "data/saved_game",                  a saved game beside the file, played on a copy
//   "screen": {"width": 540, "height": 960},       optional
//   "frames": 900,                                 frames to run (default: last input or probe)
//   "inputs": [{"frame": 5, "action": "button", "name": "StartButton"}, …],
//   "probes": [{"frame": 60, "label": "after the door", "fields": ["state", "runners"],
//               "keys": ["Coin"], "panels": ["GAME"],
//               "objects": [{"name": "Label", "index": 1, "expect": {"text": "x2"}}],
//               "expect": {"runners": 30, "keys": {"Coin": {"from": "start", "min": 10}}}}]
// }
//
// examples/README.md describes every input, field, object property and expectation; the readable
// values are the tables of app/scenario_values.cpp.
//
// Frame n is the n-th engine step: inputs of frame n are queued before it, probes of frame n read
// the state after it; probe frame 0 reads the state before the first step. Without --data-dir (or the
// file's own dataDir) the run keeps its keys in memory, so a scenario never touches the player's
// saved game.
//
// Exit status: 0 the run finished and every expectation held; 2 the file is bad (unknown field, bad
// value, an object it names does not exist when used); 3 an expectation did not hold; 1 anything
// else (the game's own data files, the store).

#include <iostream>
#include <string>

#include "app/commands.h"
#include "app/scenario_script.h"
#include "game/data/json_reader.h"
#include "game/scene/game_bootstrap.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"

namespace app {
namespace {

// Returns the exit status.
int RunHeadless(const ScenarioFile& f, const CommonOptions& common) {
  if (f.screenWidth) tv::Screen::SetSize(f.screenWidth, f.screenHeight);
  tv::Engine engine(tv::EngineConfig{.seed = f.seed});
  std::unique_ptr<ScriptedGame> run = StartScriptedGame(engine, f, common);
  ScenarioPlayer player(f, "tarnvale scenario");
  player.AfterStep(0, run->game());
  for (int frame = 1; frame <= f.frames; ++frame) {
    player.BeforeStep(frame, engine);
    engine.Step();
    player.AfterStep(frame, run->game());
  }
  return player.status();
}

}  // namespace

CLI::App* AddScenarioCommand(CLI::App& app, CommonOptions& common) {
  CLI::App* cmd = app.add_subcommand("scenario", "run a scripted headless scenario and print probes as JSON");
  static std::string file;
  cmd->add_option("FILE", file, "the scenario file (JSON; see examples/README.md)");
  AddDataDirOption(*cmd, common);
  cmd->callback([&common] {
    if (file.empty()) throw UsageError("no scenario file given: tarnvale scenario FILE.json [--data-dir DIR]");
    int status = 0;
    try {
      const ScenarioFile f = LoadScenarioFile(file);
      CheckScriptOptions(f, common);
      status = RunHeadless(f, common);
    } catch (const data::DataError& e) {
      std::cerr << "tarnvale scenario: " << e.what() << "\n";
      status = ScriptErrorStatus(file, e);
    }
    if (status != 0) throw CLI::RuntimeError(status);
  });
  return cmd;
}

}  // namespace app
