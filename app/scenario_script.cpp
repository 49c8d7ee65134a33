#include "app/scenario_script.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "game/data/json_reader.h"
#include "game/scene/game_bootstrap.h"
#include "game/squad/squad_probe.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/services/host_bridge.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace app {

using data::DataError;
using data::JsonReader;
using nlohmann::json;
using OJson = nlohmann::ordered_json;

namespace {

// A scenario is a short scripted run; anything longer is a typo (an hour at 60 frames a second).
constexpr int kMaxFrames = 60 * 60 * 60;

struct ExpectationFailed {
  std::string message;
};

double Round4(float v) { return std::round(double(v) * 10000.0) / 10000.0; }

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

}  // namespace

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

std::unique_ptr<scene::GameBootstrap> StartScriptedGame(tv::Engine& engine, const ScenarioFile& f,
                                                        const CommonOptions& common) {
  scene::GameBootstrap::ResetGameStatics();
  scene::GameSetup setup;
  if (common.dataDir.empty()) {
    setup.memoryStore = true;
  } else {
    setup.dataDir = ResolveDataDir(common.dataDir).string();
  }
  setup.seed = f.seed;
  setup.loadScene = false;
  auto game = std::make_unique<scene::GameBootstrap>(engine, setup);
  tv::Store& store = game->store();
  if (f.level) store.SetInt("LEVEL", *f.level);
  for (const auto& [name, value] : f.keys) {
    if (const int* i = std::get_if<int>(&value)) {
      store.SetInt(name, *i);
    } else {
      store.SetString(name, std::get<std::string>(value));
    }
  }
  game->LoadGameplayScene();
  return game;
}

int ScriptErrorStatus(const std::string& file, const std::exception& e) {
  // Both the scenario file and the game's data files report through DataError; only the file's
  // own problems get the bad-file status.
  const std::string what = e.what();
  return dynamic_cast<const DataError*>(&e) && what.rfind(file + ":", 0) == 0 ? kScenarioBadFile : 1;
}

// ---- playing ----

ScenarioPlayer::ScenarioPlayer(const ScenarioFile& f, std::string program)
    : ScenarioPlayer(f, std::move(program), std::cout, std::cerr) {}

ScenarioPlayer::ScenarioPlayer(const ScenarioFile& f, std::string program, std::ostream& out, std::ostream& err)
    : f_(f), program_(std::move(program)), out_(out), err_(err) {}

std::string ScenarioPlayer::Where(const std::string& path) const { return f_.file + ": " + path; }

void ScenarioPlayer::BeforeStep(int frame, tv::Engine& engine) {
  if (backUpPending_) {
    tv::Input::QueueKey(tv::KeyCode::Escape, false);
    backUpPending_ = false;
  }
  while (nextInput_ < f_.inputs.size() && f_.inputs[nextInput_].frame <= frame) Apply(f_.inputs[nextInput_++], engine);
}

void ScenarioPlayer::AfterStep(int frame, scene::GameBootstrap& game) {
  while (nextProbe_ < f_.probes.size() && f_.probes[nextProbe_].frame <= frame) {
    const ScenarioProbe& p = f_.probes[nextProbe_++];
    OJson got = Probe(p, game);
    out_ << got.dump() << std::endl;
    try {
      Check(p, got);
    } catch (const ExpectationFailed& e) {
      err_ << program_ << ": " << e.message << "\n";
      status_ = kScenarioExpectationFailed;
    }
  }
}

void ScenarioPlayer::Apply(const ScenarioInput& in, tv::Engine& engine) {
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
        throw DataError(Where(in.path + "/name") + ": no active button named \"" + in.name + "\" at frame " +
                        std::to_string(in.frame));
      // A tap on a control that cannot take it does nothing, as on the device; say so.
      if (!button->Press())
        err_ << program_ << ": " << Where(in.path) << ": button \"" << in.name << "\" is not interactable at frame " << in.frame << "\n";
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
OJson ScenarioPlayer::Probe(const ScenarioProbe& p, scene::GameBootstrap& game) {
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
        throw DataError(Where(p.path + "/panels/" + std::to_string(i)) + ": no object named \"" +
                        p.panels[i] + "\" at frame " + std::to_string(p.frame));
      panels[p.panels[i]] = go->activeInHierarchy();
    }
    out["panels"] = panels;
  }
  return out;
}

void ScenarioPlayer::Check(const ScenarioProbe& p, const OJson& got) {
  if (p.expect.is_null()) return;
  const std::string base = p.path + "/expect";
  auto fail = [&](const std::string& path, const json& want, const OJson& have) {
    throw ExpectationFailed{Where(base + path) + ": expected " + want.dump() + ", got " + have.dump() +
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

}  // namespace app
