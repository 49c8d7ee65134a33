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
//   "screen": {"width": 540, "height": 960},       optional
//   "frames": 900,                                 frames to run (default: last input or probe)
//   "inputs": [{"frame": 5, "action": "button", "name": "StartButton"},
//              {"frame": 10, "action": "press", "x": 270, "y": 300, "touch": true},
//              {"frame": 12, "action": "drag", "x": 400},
//              {"frame": 20, "action": "release"},
//              {"frame": 30, "action": "back"},
//              {"frame": 40, "action": "focus", "on": false},
//              {"frame": 50, "action": "network", "on": false}],
//   "probes": [{"frame": 60, "label": "after the door",
//               "fields": ["state", "runners", "squadX", "squadZ", "toasts", "sounds"],
//               "keys": ["Coin"], "textKeys": ["DailySpinTimerEndDate"], "panels": ["GAME"],
//               "expect": {"state": "GAME", "runners": 30, "keys": {"Coin": 100},
//                          "panels": {"GAME": true}, "squadX": {"min": -1, "max": 1},
//                          "toasts": ["..."], "sounds": {"contains": ["DoorOpen"]}}}]
// }
//
// Frame n is the n-th engine step: inputs of frame n are queued before it, probes of frame n read
// the state after it; probe frame 0 reads the state before the first step. Without --data-dir the
// run keeps its keys in memory, so a scenario never touches the player's saved game.
//
// Exit status: 0 the run finished and every expectation held; 2 the file is bad (unknown field, bad
// value, an object it names does not exist when used); 3 an expectation did not hold; 1 anything
// else (the game's own data files, the store).

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/commands.h"
#include "game/data/json_reader.h"
#include "game/scene/game_bootstrap.h"
#include "game/squad/squad_probe.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/services/host_bridge.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace app {
namespace {

using data::DataError;
using data::JsonReader;
using nlohmann::json;
using OJson = nlohmann::ordered_json;

constexpr int kExitBadFile = 2;
constexpr int kExitExpectation = 3;
// A scenario is a short scripted run; anything longer is a typo (an hour at 60 frames a second).
constexpr int kMaxFrames = 60 * 60 * 60;

struct ScenarioInput {
  enum class Action { Press, Drag, Release, Button, Back, Focus, Network };
  int frame = 0;
  Action action = Action::Press;
  float x = 0, y = 0;
  bool hasY = false;
  bool touch = false;
  bool on = true;
  std::string name;
  std::string path;  // JSON pointer of the entry
};

struct ScenarioProbe {
  int frame = 0;
  std::string label;
  std::vector<std::string> fields;
  std::vector<std::string> keys;
  std::vector<std::string> textKeys;
  std::vector<std::string> panels;
  json expect;  // null when absent
  std::string path;
};

struct ScenarioFile {
  std::string file;
  std::string description;
  uint64_t seed = 1;
  std::optional<int> level;
  std::vector<std::pair<std::string, std::variant<int, std::string>>> keys;
  int screenWidth = 0, screenHeight = 0;
  int frames = 0;
  std::vector<ScenarioInput> inputs;
  std::vector<ScenarioProbe> probes;
};

const std::vector<std::string>& ProbeFields() {
  static const std::vector<std::string> f = {"state", "runners", "squadX", "squadZ", "toasts", "sounds"};
  return f;
}

std::vector<std::string> StringList(const JsonReader& r) {
  if (!r.json().is_array()) r.Fail("expected an array of strings, found " + JsonReader::TypeName(r.json()));
  std::vector<std::string> out;
  for (size_t i = 0; i < r.size(); ++i) {
    std::string s = r[i].String();
    if (s.empty()) r[i].Fail("expected a non-empty string");
    out.push_back(std::move(s));
  }
  return out;
}

float Coordinate(const JsonReader& r, const char* key, int limit) {
  // Pointer positions may sit on the screen edge; a little outside is allowed (a finger sliding off).
  return r[key].Float(-double(limit), 2.0 * limit);
}

ScenarioInput ReadInput(const JsonReader& r, int width, int height) {
  ScenarioInput in;
  in.path = r.path();
  if (!r.json().is_object()) r.Fail("expected an object, found " + JsonReader::TypeName(r.json()));
  in.frame = r["frame"].Int(1, kMaxFrames);
  std::string action = r["action"].String();
  if (action == "press") {
    r.OnlyKeys({"frame", "action", "x", "y", "touch"});
    in.action = ScenarioInput::Action::Press;
    in.x = Coordinate(r, "x", width);
    in.y = Coordinate(r, "y", height);
    in.hasY = true;
    in.touch = r.Bool("touch", false);
  } else if (action == "drag") {
    r.OnlyKeys({"frame", "action", "x", "y"});
    in.action = ScenarioInput::Action::Drag;
    in.x = Coordinate(r, "x", width);
    if (r.Has("y")) {
      in.y = Coordinate(r, "y", height);
      in.hasY = true;
    }
  } else if (action == "release") {
    r.OnlyKeys({"frame", "action"});
    in.action = ScenarioInput::Action::Release;
  } else if (action == "button") {
    r.OnlyKeys({"frame", "action", "name"});
    in.action = ScenarioInput::Action::Button;
    in.name = r["name"].String();
    if (in.name.empty()) r["name"].Fail("expected an object name");
  } else if (action == "back") {
    r.OnlyKeys({"frame", "action"});
    in.action = ScenarioInput::Action::Back;
  } else if (action == "focus" || action == "network") {
    r.OnlyKeys({"frame", "action", "on"});
    in.action = action == "focus" ? ScenarioInput::Action::Focus : ScenarioInput::Action::Network;
    in.on = r["on"].Bool();
  } else {
    r["action"].Fail("unknown action \"" + action +
                     "\" (expected press, drag, release, button, back, focus or network)");
  }
  return in;
}

void CheckExpect(const JsonReader& e, const ScenarioProbe& p) {
  e.OnlyKeys({"state", "runners", "squadX", "squadZ", "toasts", "sounds", "keys", "textKeys", "panels"});
  if (e.Has("state")) {
    std::string s = e["state"].String();
    static const char* kStates[] = {"MENU", "GAME", "LEVELCOMPLETE", "GAMEOVER", "SETTINGS", "SHOP", "PAUSE"};
    if (std::none_of(std::begin(kStates), std::end(kStates), [&](const char* k) { return s == k; }))
      e["state"].Fail("unknown game state \"" + s + "\"");
  }
  auto number = [&](const char* key) {
    if (!e.Has(key)) return;
    JsonReader v = e[key];
    if (v.json().is_object()) {
      v.OnlyKeys({"min", "max"});
      if (!v.Has("min") && !v.Has("max")) v.Fail("expected \"min\" and/or \"max\"");
      if (v.Has("min")) v["min"].Number();
      if (v.Has("max")) v["max"].Number();
    } else {
      v.Number();
    }
  };
  number("runners");
  number("squadX");
  number("squadZ");
  auto list = [&](const char* key) {
    if (!e.Has(key)) return;
    JsonReader v = e[key];
    if (v.json().is_object()) {
      v.OnlyKeys({"contains", "excludes"});
      if (v.Has("contains")) StringList(v["contains"]);
      if (v.Has("excludes")) StringList(v["excludes"]);
    } else {
      StringList(v);
    }
  };
  list("toasts");
  list("sounds");
  auto named = [&](const char* key, const std::vector<std::string>& asked, auto check) {
    if (!e.Has(key)) return;
    JsonReader v = e[key];
    if (!v.json().is_object()) v.Fail("expected an object, found " + JsonReader::TypeName(v.json()));
    for (auto it = v.json().begin(); it != v.json().end(); ++it) {
      if (std::find(asked.begin(), asked.end(), it.key()) == asked.end())
        v[it.key()].Fail("not asked for by this probe");
      check(v[it.key()]);
    }
  };
  named("keys", p.keys, [](const JsonReader& v) { v.Int(); });
  named("textKeys", p.textKeys, [](const JsonReader& v) { v.String(); });
  named("panels", p.panels, [](const JsonReader& v) { v.Bool(); });
}

ScenarioProbe ReadProbe(const JsonReader& r) {
  ScenarioProbe p;
  p.path = r.path();
  r.OnlyKeys({"frame", "label", "fields", "keys", "textKeys", "panels", "expect"});
  p.frame = r["frame"].Int(0, kMaxFrames);
  p.label = r.String("label", "");
  if (r.Has("fields")) {
    p.fields = StringList(r["fields"]);
    for (size_t i = 0; i < p.fields.size(); ++i)
      if (std::find(ProbeFields().begin(), ProbeFields().end(), p.fields[i]) == ProbeFields().end())
        r["fields"][i].Fail("unknown probe field \"" + p.fields[i] +
                            "\" (expected state, runners, squadX, squadZ, toasts or sounds)");
  } else {
    p.fields = ProbeFields();
  }
  if (r.Has("keys")) p.keys = StringList(r["keys"]);
  if (r.Has("textKeys")) p.textKeys = StringList(r["textKeys"]);
  if (r.Has("panels")) p.panels = StringList(r["panels"]);
  if (r.Has("expect")) {
    CheckExpect(r["expect"], p);
    p.expect = r["expect"].json();
    // An expectation on a field the probe does not read would never be checked.
    for (const char* f : {"state", "runners", "squadX", "squadZ", "toasts", "sounds"})
      if (p.expect.contains(f) && std::find(p.fields.begin(), p.fields.end(), f) == p.fields.end())
        r["expect"][f].Fail("field not read by this probe (add it to \"fields\")");
  }
  return p;
}

ScenarioFile LoadScenarioFile(const std::string& path) {
  json doc = data::LoadJsonFile(path, path);
  JsonReader r(doc, path);
  r.OnlyKeys({"description", "seed", "level", "keys", "screen", "frames", "inputs", "probes"});
  ScenarioFile f;
  f.file = path;
  f.description = r.String("description", "");
  if (r.Has("seed")) {
    // Kept to the exactly representable integers so the seed reads back the same everywhere.
    if (!r["seed"].json().is_number_unsigned() && !(r["seed"].json().is_number_integer() && r["seed"].Int() >= 0))
      r["seed"].Fail("expected a non-negative integer, found " + JsonReader::TypeName(r["seed"].json()));
    f.seed = r["seed"].json().get<uint64_t>();
  }
  if (r.Has("level")) f.level = r["level"].Int(0, 1000000);
  if (r.Has("keys")) {
    JsonReader k = r["keys"];
    if (!k.json().is_object()) k.Fail("expected an object, found " + JsonReader::TypeName(k.json()));
    for (auto it = k.json().begin(); it != k.json().end(); ++it) {
      JsonReader v = k[it.key()];
      if (it.key().empty()) v.Fail("a stored key needs a name");
      if (v.json().is_string()) {
        f.keys.emplace_back(it.key(), v.String());
      } else if (v.json().is_number_integer()) {
        if (v.json().get<int64_t>() < INT32_MIN || v.json().get<int64_t>() > INT32_MAX)
          v.Fail("expected a 32-bit integer");
        f.keys.emplace_back(it.key(), v.Int());
      } else {
        v.Fail("expected an integer or a string, found " + JsonReader::TypeName(v.json()));
      }
    }
    if (f.level) {
      for (const auto& [name, value] : f.keys)
        if (name == "LEVEL") k["LEVEL"].Fail("the level is given twice (here and in /level)");
    }
  }
  if (r.Has("screen")) {
    JsonReader s = r["screen"];
    s.OnlyKeys({"width", "height"});
    f.screenWidth = s["width"].Int(16, 8192);
    f.screenHeight = s["height"].Int(16, 8192);
  }
  int width = f.screenWidth ? f.screenWidth : tv::Screen::width();
  int height = f.screenHeight ? f.screenHeight : tv::Screen::height();
  int last = 0;
  if (r.Has("inputs")) {
    JsonReader in = r["inputs"];
    if (!in.json().is_array()) in.Fail("expected an array, found " + JsonReader::TypeName(in.json()));
    for (size_t i = 0; i < in.size(); ++i) {
      f.inputs.push_back(ReadInput(in[i], width, height));
      last = std::max(last, f.inputs.back().frame);
    }
  }
  if (r.Has("probes")) {
    JsonReader pr = r["probes"];
    if (!pr.json().is_array()) pr.Fail("expected an array, found " + JsonReader::TypeName(pr.json()));
    for (size_t i = 0; i < pr.size(); ++i) {
      f.probes.push_back(ReadProbe(pr[i]));
      last = std::max(last, f.probes.back().frame);
    }
  }
  if (f.probes.empty()) r.Fail("no probes: a scenario must ask for at least one probe");
  if (r.Has("frames")) {
    f.frames = r["frames"].Int(0, kMaxFrames);
    if (f.frames < last)
      r["frames"].Fail("shorter than the last input or probe (frame " + std::to_string(last) + ")");
  } else {
    f.frames = last;
  }
  auto byFrame = [](const auto& a, const auto& b) { return a.frame < b.frame; };
  std::stable_sort(f.inputs.begin(), f.inputs.end(), byFrame);
  std::stable_sort(f.probes.begin(), f.probes.end(), byFrame);
  return f;
}

// ---- running ----

struct ExpectationFailed {
  std::string message;
};

std::string Where(const ScenarioFile& f, const std::string& path) { return f.file + ": " + path; }

class ScenarioRun {
 public:
  explicit ScenarioRun(const ScenarioFile& f) : f_(f) {}

  // Returns the exit status.
  int Run(const CommonOptions& common) {
    if (f_.screenWidth) tv::Screen::SetSize(f_.screenWidth, f_.screenHeight);
    tv::Engine engine(tv::EngineConfig{.seed = f_.seed});
    scene::GameBootstrap::ResetGameStatics();
    scene::GameSetup setup;
    if (common.dataDir.empty()) {
      setup.memoryStore = true;
    } else {
      setup.dataDir = ResolveDataDir(common.dataDir).string();
    }
    setup.seed = f_.seed;
    setup.loadScene = false;
    scene::GameBootstrap game(engine, setup);
    tv::Store& store = game.store();
    if (f_.level) store.SetInt("LEVEL", *f_.level);
    for (const auto& [name, value] : f_.keys) {
      if (const int* i = std::get_if<int>(&value)) {
        store.SetInt(name, *i);
      } else {
        store.SetString(name, std::get<std::string>(value));
      }
    }
    game.LoadGameplayScene();

    size_t nextInput = 0, nextProbe = 0;
    int status = 0;
    for (int frame = 0; frame <= f_.frames; ++frame) {
      if (frame > 0) {
        if (backUpPending_) {
          tv::Input::QueueKey(tv::KeyCode::Escape, false);
          backUpPending_ = false;
        }
        while (nextInput < f_.inputs.size() && f_.inputs[nextInput].frame == frame) Apply(f_.inputs[nextInput++], engine);
        engine.Step();
      }
      while (nextProbe < f_.probes.size() && f_.probes[nextProbe].frame == frame) {
        const ScenarioProbe& p = f_.probes[nextProbe++];
        OJson out = Probe(p, game);
        std::cout << out.dump() << std::endl;
        try {
          Check(p, out);
        } catch (const ExpectationFailed& e) {
          std::cerr << "tarnvale scenario: " << e.message << "\n";
          status = kExitExpectation;
        }
      }
    }
    return status;
  }

 private:
  void Apply(const ScenarioInput& in, tv::Engine& engine) {
    using A = ScenarioInput::Action;
    switch (in.action) {
      case A::Press:
        pointer_ = {in.x, in.y};
        tv::Input::QueuePointerDown(pointer_, in.touch);
        break;
      case A::Drag:
        pointer_.x = in.x;
        if (in.hasY) pointer_.y = in.y;
        tv::Input::QueuePointerMove(pointer_);
        break;
      case A::Release:
        tv::Input::QueuePointerUp(pointer_);
        break;
      case A::Button: {
        tv::Button* button = tv::UI::FindButton(in.name);
        if (!button)
          throw DataError(Where(f_, in.path + "/name") + ": no active button named \"" + in.name + "\" at frame " +
                          std::to_string(in.frame));
        // A tap on a control that cannot take it does nothing, as on the device; say so.
        if (!button->Press())
          std::cerr << "tarnvale scenario: " << Where(f_, in.path) << ": button \"" << in.name
                    << "\" is not interactable at frame " << in.frame << "\n";
        break;
      }
      case A::Back:
        // Down now, up on the next frame, as a real key press.
        tv::Input::QueueKey(tv::KeyCode::Escape, true);
        backUpPending_ = true;
        break;
      case A::Focus:
        engine.SetApplicationFocus(in.on);
        break;
      case A::Network:
        tv::Network::SetReachable(in.on);
        break;
    }
  }

  // Fields print in the order asked for, after the frame and the label.
  OJson Probe(const ScenarioProbe& p, scene::GameBootstrap& game) {
    OJson out = OJson::object();
    out["frame"] = p.frame;
    if (!p.label.empty()) out["label"] = p.label;
    const SquadSnapshot s = TakeSquadSnapshot();
    for (const std::string& field : p.fields) {
      if (field == "state") out["state"] = s.state;
      if (field == "runners") out["runners"] = s.runners;
      if (field == "squadX") out["squadX"] = Round4(s.squadX);
      if (field == "squadZ") out["squadZ"] = Round4(s.squadZ);
      if (field == "toasts") out["toasts"] = s.toasts;
      if (field == "sounds") out["sounds"] = s.sounds;
    }
    if (!p.keys.empty()) {
      OJson k = OJson::object();
      for (const std::string& key : p.keys) k[key] = game.store().GetInt(key);
      out["keys"] = k;
    }
    if (!p.textKeys.empty()) {
      OJson k = OJson::object();
      for (const std::string& key : p.textKeys) k[key] = game.store().GetString(key);
      out["textKeys"] = k;
    }
    if (!p.panels.empty()) {
      OJson panels = OJson::object();
      for (size_t i = 0; i < p.panels.size(); ++i) {
        tv::GameObject* go = tv::FindObjectByName(p.panels[i], true);
        if (!go)
          throw DataError(Where(f_, p.path + "/panels/" + std::to_string(i)) + ": no object named \"" +
                          p.panels[i] + "\" at frame " + std::to_string(p.frame));
        panels[p.panels[i]] = go->activeInHierarchy();
      }
      out["panels"] = panels;
    }
    return out;
  }

  static double Round4(float v) { return std::round(double(v) * 10000.0) / 10000.0; }

  void Check(const ScenarioProbe& p, const OJson& got) {
    if (p.expect.is_null()) return;
    const std::string base = p.path + "/expect";
    auto fail = [&](const std::string& path, const json& want, const OJson& have) {
      throw ExpectationFailed{Where(f_, base + path) + ": expected " + want.dump() + ", got " + have.dump() +
                              " at frame " + std::to_string(p.frame)};
    };
    for (auto it = p.expect.begin(); it != p.expect.end(); ++it) {
      const std::string& key = it.key();
      const json& want = it.value();
      const OJson& have = got.at(key);
      if (key == "keys" || key == "textKeys" || key == "panels") {
        for (auto w = want.begin(); w != want.end(); ++w)
          if (json(have.at(w.key())) != w.value()) fail("/" + key + "/" + w.key(), w.value(), have.at(w.key()));
      } else if (want.is_object() && (want.contains("min") || want.contains("max"))) {
        double v = have.get<double>();
        if ((want.contains("min") && v < want["min"].get<double>()) ||
            (want.contains("max") && v > want["max"].get<double>()))
          fail("/" + key, want, have);
      } else if (want.is_object()) {
        for (const char* part : {"contains", "excludes"}) {
          if (!want.contains(part)) continue;
          bool mustHave = std::string(part) == "contains";
          for (const auto& item : want[part]) {
            bool present = false;
            for (const auto& h : have) present = present || (h.is_string() && item.is_string() && h.get<std::string>() == item.get<std::string>());
            if (present != mustHave) fail("/" + key + "/" + part, item, have);
          }
        }
      } else if (want.is_number() && have.is_number()) {
        if (std::abs(want.get<double>() - have.get<double>()) > 1e-4) fail("/" + key, want, have);
      } else if (want != json(have)) {
        fail("/" + key, want, have);
      }
    }
  }

  const ScenarioFile& f_;
  tv::Vec2 pointer_{0, 0};
  bool backUpPending_ = false;
};

}  // namespace

CLI::App* AddScenarioCommand(CLI::App& app, CommonOptions& common) {
  CLI::App* cmd = app.add_subcommand("scenario", "run a scripted headless scenario and print probes as JSON");
  static std::string file;
  cmd->add_option("file", file, "the scenario file (JSON)")->required();
  // The shared options (--data-dir) may come after the file too.
  cmd->fallthrough();
  cmd->callback([&common] {
    int status = 0;
    try {
      ScenarioFile f = LoadScenarioFile(file);
      status = ScenarioRun(f).Run(common);
    } catch (const DataError& e) {
      // Both the scenario file and the game's data files report through DataError; only the
      // scenario's own problems get the bad-file status.
      std::string what = e.what();
      std::cerr << "tarnvale scenario: " << what << "\n";
      status = what.rfind(file + ":", 0) == 0 ? kExitBadFile : 1;
    }
    if (status != 0) throw CLI::RuntimeError(status);
  });
  return cmd;
}

}  // namespace app
