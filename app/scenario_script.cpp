/*
 * Loads a scenario file, starts the game it describes and plays its inputs and probes around the
 * caller's engine steps. LoadScenarioFile turns the JSON into a ScenarioFile, sorts inputs and
 * probes by frame and settles references between probes, so mistakes visible in the text fail
 * before the game starts. ScriptedGame then prepares the store, seeds it and loads the gameplay
 * scene. ScenarioPlayer must be called as BeforeStep(n), engine step n, AfterStep(n), with
 * AfterStep(0) first; two cursors move forward through the sorted lists. Each probe is printed,
 * remembered for later probes to compare with, and checked, a failure being kept in the player's
 * status.
 */
#include "app/scenario_script.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <functional>
#include <iostream>

#include "game/data/json_reader.h"
#include "game/scene/game_bootstrap.h"
#include "game/services/remote_config_controller.h"
#include "game/squad/squad_probe.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/services/ad_network.h"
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

// Carries the failures of one probe from Check to AfterStep, which prints them and lets the run go
// on. It is a separate type from DataError, so a wrong value in the game is not taken for a bad
// file, which ends the run.
struct ExpectationFailed {
  std::vector<std::string> messages;
};

// Reads an array of names. An empty name fails at its own element, so the message points to the
// exact place in the file.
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

// Accepts one whole screen length beyond either edge: with a width of 540, x may run from -540 to
// 1080.
float Coordinate(const JsonReader& r, const char* key, int limit) {
  // Pointer positions may sit on the screen edge; a little outside is allowed (a finger sliding off).
  return r[key].Float(-double(limit), 2.0 * limit);
}

// Reads one input. The position in the file is stored with it, because the list is sorted later
// and Apply still has to name the original entry in its messages.
ScenarioInput ReadInput(const JsonReader& r, int width, int height) {
  ScenarioInput in;
  in.path = r.path();
  if (!r.json().is_object()) r.Fail("expected an object, found " + JsonReader::TypeName(r.json()));
  in.frame = r["frame"].Int(1, kMaxFrames);
  std::string action = r["action"].String();
  // The second finger: always a touch.
  if (r.Has("pointer") && (action == "press" || action == "drag" || action == "release")) {
    // Read ahead of the branches because three actions share it. On the other actions the key is
    // left unread here and is turned away by their own OnlyKeys list.
    in.pointer = r["pointer"].Int(1, 2);
    if (in.pointer == 2 && r.Has("touch")) r["touch"].Fail("the second pointer is always a touch");
  }
  // Every branch lists the keys its action takes, so a key that belongs to another action is
  // reported instead of being silently ignored.
  if (action == "press") {
    r.OnlyKeys({"frame", "action", "x", "y", "touch", "pointer"});
    in.action = ScenarioInput::Action::Press;
    in.x = Coordinate(r, "x", width);
    in.y = Coordinate(r, "y", height);
    in.hasY = true;
    in.touch = r.Bool("touch", false);
  } else if (action == "drag") {
    r.OnlyKeys({"frame", "action", "x", "y", "pointer"});
    in.action = ScenarioInput::Action::Drag;
    in.x = Coordinate(r, "x", width);
    // A drag may leave y out. hasY then stays unset and Apply keeps the height the pointer already
    // had.
    if (r.Has("y")) {
      in.y = Coordinate(r, "y", height);
      in.hasY = true;
    }
  } else if (action == "release") {
    r.OnlyKeys({"frame", "action", "pointer"});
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
  } else if (action == "reward") {
    r.OnlyKeys({"frame", "action", "coins"});
    in.action = ScenarioInput::Action::Reward;
    in.coins = r["coins"].Int(0, 1000000);
  } else if (action == "home" || action == "closeAd") {
    r.OnlyKeys({"frame", "action"});
    in.action = action == "home" ? ScenarioInput::Action::Home : ScenarioInput::Action::CloseAd;
  } else {
    r["action"].Fail("unknown action \"" + action +
                     "\" (expected press, drag, release, button, back, focus, network, reward, home or closeAd)");
  }
  return in;
}

// Named values a probe asks for by a list ("keys": ["Coin"]) and checks by a map.
struct NamedList {
  // The name is both the key in the scenario file and the key in the printed line. The member
  // pointer lets ReadProbe, CheckExpect and Reads share one loop over the lists; a new list also
  // needs its own printing code in Probe.
  const char* name;
  ValueKind kind;
  std::vector<std::string> ScenarioProbe::*list;
};
const NamedList kNamedLists[] = {
    {"keys", ValueKind::Number, &ScenarioProbe::keys},
    {"textKeys", ValueKind::Text, &ScenarioProbe::textKeys},
    {"panels", ValueKind::Bool, &ScenarioProbe::panels},
};

bool Contains(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Checks the shape of a probe's "expect" map while loading; the values are compared in Check after
// the probe has run. The probe's fields and lists must be filled in first, since an expectation is
// accepted just for something the probe reads. References to other probes are gathered in
// p.references for ResolveReferences.
void CheckExpect(const JsonReader& e, ScenarioProbe& p) {
  if (!e.json().is_object()) e.Fail("expected an object, found " + JsonReader::TypeName(e.json()));
  for (auto it = e.json().begin(); it != e.json().end(); ++it) {
    const std::string& key = it.key();
    const JsonReader want = e[key];
    // Field names are tried before list names, and Check uses the same order, so both take a key
    // the same way.
    if (const ProbeField* f = FindProbeField(key)) {
      // An expectation on a field the probe does not read would never be checked.
      if (!Contains(p.fields, key)) want.Fail("field not read by this probe (add it to \"fields\")");
      if (f->checkLiteral) f->checkLiteral(want);
      CheckExpectation(want, f->kind, {key}, p.references);
      continue;
    }
    const NamedList* named = nullptr;
    for (const NamedList& n : kNamedLists)
      if (key == n.name) named = &n;
    if (!named) want.Fail("unknown field");
    if (!want.json().is_object()) want.Fail("expected an object, found " + JsonReader::TypeName(want.json()));
    for (auto w = want.json().begin(); w != want.json().end(); ++w) {
      if (!Contains(p.*(named->list), w.key())) want[w.key()].Fail("not asked for by this probe");
      // The path {list, name} mirrors the nesting of the printed line, for example {"keys",
      // "Coin"}. Reads and Earlier follow the same path to find the value in another probe.
      CheckExpectation(want[w.key()], named->kind, {key, w.key()}, p.references);
    }
  }
}

// Reads one entry of "objects". It fills in the key the object prints under, the properties to
// read and the expectations, and adds references to the probe that owns the entry.
ScenarioObjectRead ReadObject(const JsonReader& r, ScenarioProbe& p) {
  ScenarioObjectRead o;
  o.path = r.path();
  if (!r.json().is_object()) r.Fail("expected an object, found " + JsonReader::TypeName(r.json()));
  r.OnlyKeys({"name", "in", "index", "as", "read", "expect"});
  o.name = r["name"].String();
  if (o.name.empty()) r["name"].Fail("expected an object name");
  // The key is built up step by step: name "Label" in "Door" with index 1 gives "Door/Label#1". An
  // index that is written out is added even when it is 0, giving "Label#0". An "as" name replaces
  // the whole key. It has to be final before the expectations below, whose paths contain it.
  o.key = o.name;
  if (r.Has("in")) {
    o.within = r["in"].String();
    if (o.within.empty()) r["in"].Fail("expected an object name");
    o.key = o.within + "/" + o.name;
  }
  if (r.Has("index")) {
    o.index = r["index"].Int(0, 1000000);
    o.key += "#" + std::to_string(o.index);
  }
  if (r.Has("as")) {
    o.key = r["as"].String();
    if (o.key.empty()) r["as"].Fail("expected a non-empty string");
  }
  auto property = [&](const JsonReader& at, const std::string& name) {
    if (!FindObjectProperty(name))
      at.Fail("unknown object property \"" + name + "\" (expected " + ObjectPropertyNames() + ")");
  };
  if (r.Has("read")) {
    o.properties = StringList(r["read"]);
    for (size_t i = 0; i < o.properties.size(); ++i) {
      property(r["read"][i], o.properties[i]);
      // A property is counted over the whole list, so a repeated one is already reported at its
      // first place.
      if (std::count(o.properties.begin(), o.properties.end(), o.properties[i]) > 1)
        r["read"][i].Fail("read twice");
    }
  }
  if (r.Has("expect")) {
    const JsonReader e = r["expect"];
    if (!e.json().is_object() || e.json().empty()) e.Fail("expected an object of properties");
    for (auto it = e.json().begin(); it != e.json().end(); ++it) {
      property(e[it.key()], it.key());
      if (!r.Has("read")) {
        // Without a "read" list the expected properties are themselves the list to read, so
        // {"expect": {"text": "x2"}} is enough to read and check the text. With a "read" list the
        // expectation has to be on it.
        o.properties.push_back(it.key());
      } else if (!Contains(o.properties, it.key())) {
        e[it.key()].Fail("property not read by this entry (add it to \"read\")");
      }
      CheckExpectation(e[it.key()], FindObjectProperty(it.key())->kind, {"objects", o.key, it.key()}, p.references);
    }
    o.expect = e.json();
  }
  // An entry with neither "read" nor "expect" just asks whether the object is there.
  if (o.properties.empty()) o.properties = {"exists"};
  return o;
}

// Reads one probe. Fields, lists and objects come before "expect", because CheckExpect looks
// expectations up in what has been collected so far.
ScenarioProbe ReadProbe(const JsonReader& r) {
  ScenarioProbe p;
  p.path = r.path();
  r.OnlyKeys({"frame", "label", "fields", "keys", "textKeys", "panels", "objects", "expect"});
  p.frame = r["frame"].Int(0, kMaxFrames);
  p.label = r.String("label", "");
  if (r.Has("fields")) {
    p.fields = StringList(r["fields"]);
    for (size_t i = 0; i < p.fields.size(); ++i)
      if (!FindProbeField(p.fields[i]))
        r["fields"][i].Fail("unknown probe field \"" + p.fields[i] + "\" (expected " + ProbeFieldNames() + ")");
  } else {
    // With "fields" absent the probe takes the default fields. An empty array is different: it is
    // present, so the probe prints no fields.
    for (const ProbeField& f : ProbeFields())
      if (f.byDefault) p.fields.push_back(f.name);
  }
  for (const NamedList& n : kNamedLists)
    if (r.Has(n.name)) p.*(n.list) = StringList(r[n.name]);
  if (r.Has("objects")) {
    const JsonReader objects = r["objects"];
    if (!objects.json().is_array()) objects.Fail("expected an array, found " + JsonReader::TypeName(objects.json()));
    for (size_t i = 0; i < objects.size(); ++i) {
      p.objects.push_back(ReadObject(objects[i], p));
      // Compares the newest entry with those before it. The keys become member names of one JSON
      // object, where a second entry with the same key would replace the first.
      for (size_t j = 0; j + 1 < p.objects.size(); ++j)
        if (p.objects[j].key == p.objects.back().key)
          objects[i].Fail("read twice as \"" + p.objects.back().key + "\" (give one of them an \"as\" name)");
    }
  }
  if (r.Has("expect")) {
    CheckExpect(r["expect"], p);
    p.expect = r["expect"].json();
  }
  return p;
}

// Whether probe `p` prints the value at `path` (a field, a named key, an object's property).
bool Reads(const ScenarioProbe& p, const std::vector<std::string>& path) {
  // Object keys are unique within a probe, so the first match decides.
  if (path.size() == 3 && path[0] == "objects") {
    for (const ScenarioObjectRead& o : p.objects)
      if (o.key == path[1]) return Contains(o.properties, path[2]);
    return false;
  }
  if (path.size() == 2) {
    for (const NamedList& n : kNamedLists)
      if (path[0] == n.name) return Contains(p.*(n.list), path[1]);
    return false;
  }
  return path.size() == 1 && Contains(p.fields, path[0]);
}

// Writes a value path for messages: {"keys", "Coin"} becomes "/keys/Coin".
std::string Joined(const std::vector<std::string>& path) {
  std::string out;
  for (const std::string& s : path) out += "/" + s;
  return out;
}

// Every reference names exactly one probe that comes before it (by frame, then file order) and
// reads the same value.
void ResolveReferences(const std::vector<ScenarioProbe>& probes) {
  // The probes must already be sorted, since "before" is judged by index. A probe at frame 30
  // written after one at frame 60 can therefore be named by the later one. The label count covers
  // the whole file, but a label used twice is an error just where some reference names it.
  for (size_t i = 0; i < probes.size(); ++i) {
    for (const ProbeReference& ref : probes[i].references) {
      std::vector<size_t> named;
      for (size_t j = 0; j < probes.size(); ++j)
        if (probes[j].label == ref.label) named.push_back(j);
      auto fail = [&](const std::string& what) { throw DataError(ref.where + ": " + what); };
      if (named.empty()) fail("no probe is labelled \"" + ref.label + "\"");
      if (named.size() > 1) fail("more than one probe is labelled \"" + ref.label + "\"");
      // The comparison includes equality, so a probe cannot refer to itself.
      if (named[0] >= i) fail("the probe labelled \"" + ref.label + "\" does not come before this one");
      if (!Reads(probes[named[0]], ref.value))
        fail("the probe labelled \"" + ref.label + "\" does not read " + Joined(ref.value));
    }
  }
}

}  // namespace

// Loads and checks a scenario file without starting a game. Problems are reported as DataError
// with the file and the place in it, which is what ScriptErrorStatus looks for. It needs
// tv::Screen to hold its default size when the file gives none, as pointer limits are taken from
// it.
ScenarioFile LoadScenarioFile(const std::string& path) {
  json doc = data::LoadJsonFile(path, path);
  JsonReader r(doc, path);
  r.OnlyKeys({"description", "seed", "level", "keys", "tuning", "dataDir", "remoteConfig", "ads", "screen", "frames",
              "inputs", "probes"});
  ScenarioFile f;
  f.file = path;
  f.description = r.String("description", "");
  if (r.Has("seed")) {
    // Kept to the exactly representable integers so the seed reads back the same everywhere.
    if (!r["seed"].json().is_number_unsigned() && !(r["seed"].json().is_number_integer() && r["seed"].Int() >= 0))
      r["seed"].Fail("expected a non-negative integer, found " + JsonReader::TypeName(r["seed"].json()));
    // Read from the raw JSON at 64 bits. The check above has turned away values such as -1 and
    // 7.0, the latter being a floating-point number to the JSON library.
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
        // The JSON type picks the stored type: 500 is kept as an int and "500" as a text, and
        // ScriptedGame seeds them through different store calls.
        f.keys.emplace_back(it.key(), v.String());
      } else if (v.json().is_number_integer()) {
        // The range is tested at 64 bits before the value is read as an int, so 2147483648 is
        // refused.
        if (v.json().get<int64_t>() < INT32_MIN || v.json().get<int64_t>() > INT32_MAX)
          v.Fail("expected a 32-bit integer");
        f.keys.emplace_back(it.key(), v.Int());
      } else {
        v.Fail("expected an integer or a string, found " + JsonReader::TypeName(v.json()));
      }
    }
    // This tests whether a level was given, not its value, so level 0 counts too. Refusing the
    // second "LEVEL" keeps the result from depending on the order of seeding.
    if (f.level) {
      for (const auto& [name, value] : f.keys)
        if (name == "LEVEL") k["LEVEL"].Fail("the level is given twice (here and in /level)");
    }
  }
  if (r.Has("remoteConfig")) {
    const std::string url = r["remoteConfig"].String();
    if (url.empty()) r["remoteConfig"].Fail("expected an address or a file name");
    f.remoteConfig = url.find("://") != std::string::npos
                         ? url
                         : "file://" + std::filesystem::absolute(std::filesystem::path(path).parent_path() / url)
                                           .lexically_normal()
                                           .string();
  }
  if (r.Has("ads")) {
    f.ads = r["ads"].String();
    // Parsed here for its errors alone and the result dropped; the text itself is handed to the
    // game later. A bad setting is thus reported at /ads in the file.
    try {
      tv::ads::NetworkSettings::Parse(f.ads, {});
    } catch (const std::invalid_argument& e) {
      r["ads"].Fail(e.what());
    }
  }
  if (r.Has("tuning")) {
    // Laid over assets/game.json as it stands; the game's own checks then judge the values.
    std::function<void(const JsonReader&)> noNulls = [&](const JsonReader& v) {
      if (v.json().is_null()) v.Fail("expected a value (a setting cannot be removed)");
      if (v.json().is_object())
        for (auto it = v.json().begin(); it != v.json().end(); ++it) noNulls(v[it.key()]);
    };
    const JsonReader t = r["tuning"];
    if (!t.json().is_object() || t.json().empty()) t.Fail("expected an object of settings of assets/game.json");
    // The walk goes down through nested objects and leaves the elements of arrays alone. When
    // "tuning" is absent f.tuning stays null, which ScriptedGame takes to mean that there is
    // nothing to lay over.
    noNulls(t);
    f.tuning = t.json();
  }
  if (r.Has("dataDir")) {
    // Beside the file, wherever the program runs from.
    const std::string dir = r["dataDir"].String();
    if (dir.empty()) r["dataDir"].Fail("expected a folder");
    const std::filesystem::path full = std::filesystem::path(path).parent_path() / dir;
    // With the error code a path that cannot be examined counts as not being a folder, and gets
    // the file's own message instead of a filesystem exception.
    std::error_code ec;
    if (!std::filesystem::is_directory(full, ec)) r["dataDir"].Fail("no folder " + full.string());
    f.dataDir = full.string();
  }
  if (r.Has("screen")) {
    JsonReader s = r["screen"];
    s.OnlyKeys({"width", "height"});
    f.screenWidth = s["width"].Int(16, 8192);
    f.screenHeight = s["height"].Int(16, 8192);
  }
  // These sizes just bound the coordinates. f.screenWidth and f.screenHeight stay unset when the
  // file has no "screen", so the callers can tell and keep their own default.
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
  // A file with no probes would print and check nothing, and so is refused.
  if (f.probes.empty()) r.Fail("no probes: a scenario must ask for at least one probe");
  if (r.Has("frames")) {
    f.frames = r["frames"].Int(0, kMaxFrames);
    // A shorter run would end before some input or probe had its turn. With the last one at frame
    // 60, "frames": 59 fails and 60 is accepted.
    if (f.frames < last)
      r["frames"].Fail("shorter than the last input or probe (frame " + std::to_string(last) + ")");
  } else {
    f.frames = last;
  }
  auto byFrame = [](const auto& a, const auto& b) { return a.frame < b.frame; };
  // The player moves through both lists with a cursor and stops at the first entry of a later
  // frame, so they must be in frame order. The sort is stable, so a press and a release of the
  // same frame keep the order of the file.
  std::stable_sort(f.inputs.begin(), f.inputs.end(), byFrame);
  std::stable_sort(f.probes.begin(), f.probes.end(), byFrame);
  // Has to follow the sort, as it compares positions in the list.
  ResolveReferences(f.probes);
  return f;
}

// Both name the folder the game's data comes from, so giving the two together is a usage error.
// The commands call this before they start, and ScriptedGame repeats it for callers that come
// straight to it.
void CheckScriptOptions(const ScenarioFile& f, const CommonOptions& common) {
  if (!f.dataDir.empty() && !common.dataDir.empty())
    throw UsageError("--data-dir cannot be combined with " + f.file + ", which plays on its own data folder (/dataDir)");
}

namespace {

// A fresh folder of the system's temp area, for one run.
std::filesystem::path MakeRunFolder() {
  // mkdtemp replaces the X's in this buffer with a unique suffix and creates the folder, so the
  // string holds the real path afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnvale-scenario-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in " + pattern + ": " + std::strerror(errno));
  return pattern;
}

}  // namespace

// Builds the game in a fixed order: choose the store, create the bootstrap without its scene, seed
// the keys, then load the scene. The store is a copy of the file's saved game, memory, or the
// folder from --data-dir, in that order of choice.
ScriptedGame::ScriptedGame(tv::Engine& engine, const ScenarioFile& f, const CommonOptions& common) {
  CheckScriptOptions(f, common);
  scene::GameBootstrap::ResetGameStatics();
  scene::GameSetup setup;
  if (!f.dataDir.empty()) {
    // A copy, so the file starts from the same saved game every time and its folder never changes.
    copy_ = MakeRunFolder();
    std::error_code ec;
    std::filesystem::copy(f.dataDir, copy_, std::filesystem::copy_options::recursive, ec);
    if (ec) {
      std::filesystem::remove_all(copy_, ec);
      throw std::runtime_error("cannot copy " + f.dataDir + " for the run: " + ec.message());
    }
    setup.dataDir = copy_.string();
  } else if (common.dataDir.empty()) {
    setup.memoryStore = true;
  } else {
    setup.dataDir = ResolveDataDir(common.dataDir).string();
  }
  setup.seed = f.seed;
  // Holds the scene back so that the level and the keys are in the store before the scene is
  // loaded at the end of this constructor.
  setup.loadScene = false;
  if (!f.tuning.is_null()) {
    // The source name begins with the scenario file's name, so a DataError whose message starts
    // with it gets the bad-file status from ScriptErrorStatus instead of being blamed on the
    // game's data.
    setup.configPatch = f.tuning;
    setup.configPatchSource = f.file + ": /tuning";
  }
  if (f.remoteConfig) setup.services.remoteConfigUrl = f.remoteConfig;
  setup.services.ads = f.ads;
  try {
    game_ = std::make_unique<scene::GameBootstrap>(engine, setup);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the copied folder is
    // removed here. The error code keeps a failed removal from replacing the exception being
    // passed on.
    std::error_code ec;
    if (!copy_.empty()) std::filesystem::remove_all(copy_, ec);
    throw;
  }
  tv::Store& store = game_->store();
  // On a copied saved game these values replace those stored under the same names; the other keys
  // stay as saved.
  if (f.level) store.SetInt("LEVEL", *f.level);
  for (const auto& [name, value] : f.keys) {
    if (const int* i = std::get_if<int>(&value)) {
      store.SetInt(name, *i);
    } else {
      store.SetString(name, std::get<std::string>(value));
    }
  }
  game_->LoadGameplayScene();
}

ScriptedGame::~ScriptedGame() {
  game_.reset();  // closes the store before its folder goes
  std::error_code ec;
  // An error code is used because an exception must not leave a destructor. copy_ is empty for
  // runs without a copied folder.
  if (!copy_.empty()) std::filesystem::remove_all(copy_, ec);
}

std::unique_ptr<ScriptedGame> StartScriptedGame(tv::Engine& engine, const ScenarioFile& f, const CommonOptions& common) {
  return std::make_unique<ScriptedGame>(engine, f, common);
}

// Tells whose fault an error is by how its message starts: for examples/run.json,
// "examples/run.json: /probes/0" gives the bad-file status, while a message that starts with
// another file's name gives 1. `file` must be spelled as it was for LoadScenarioFile.
int ScriptErrorStatus(const std::string& file, const std::exception& e) {
  // Both the scenario file and the game's data files report through DataError; only the file's
  // own problems get the bad-file status.
  const std::string what = e.what();
  return dynamic_cast<const DataError*>(&e) && what.rfind(file + ":", 0) == 0 ? kScenarioBadFile : 1;
}

// ---- playing ----

ScenarioPlayer::ScenarioPlayer(const ScenarioFile& f, std::string program)
    : ScenarioPlayer(f, std::move(program), std::cout, std::cerr) {}

// Takes the streams for probe lines and for messages, so that a caller can collect them. Both have
// to outlive the player.
ScenarioPlayer::ScenarioPlayer(const ScenarioFile& f, std::string program, std::ostream& out, std::ostream& err)
    : f_(f), program_(std::move(program)), out_(out), err_(err) {}

// Puts the file's name in front of a place in it. ScriptErrorStatus depends on this form to
// recognise errors raised during play as the file's own.
std::string ScenarioPlayer::Where(const std::string& path) const { return f_.file + ": " + path; }

// Queues what is due before step `frame`. Frames must not go backwards; if some were passed over,
// their inputs are applied now in order.
void ScenarioPlayer::BeforeStep(int frame, tv::Engine& engine) {
  // The release comes before this frame's inputs: a back at frame 10 goes down before step 10 and
  // up before step 11, ahead of another back at frame 11.
  if (backUpPending_) {
    tv::Input::QueueKey(tv::KeyCode::Escape, false);
    backUpPending_ = false;
  }
  while (nextInput_ < f_.inputs.size() && f_.inputs[nextInput_].frame <= frame) Apply(f_.inputs[nextInput_++], engine);
}

// Reads the probes that are due. A failed expectation sets the status and the remaining probes
// still run, while a DataError from Probe is passed on to the caller and ends the run.
void ScenarioPlayer::AfterStep(int frame, scene::GameBootstrap& game) {
  while (nextProbe_ < f_.probes.size() && f_.probes[nextProbe_].frame <= frame) {
    const ScenarioProbe& p = f_.probes[nextProbe_++];
    OJson got = Probe(p, game);
    // Printed before the check, so the whole line can be seen even when an expectation on it
    // fails. The flush puts it out ahead of the messages about it.
    out_ << got.dump() << std::endl;
    // Kept for Earlier, which looks up the values that later probes refer to.
    printed_.push_back(got);
    try {
      Check(p, got);
    } catch (const ExpectationFailed& e) {
      for (const std::string& m : e.messages) err_ << program_ << ": " << m << "\n";
      status_ = kScenarioExpectationFailed;
    }
  }
}

// Sends one input into the engine. Pointer and key events are queued for the coming step, while
// buttons, focus, network, rewards and ads act at once.
void ScenarioPlayer::Apply(const ScenarioInput& in, tv::Engine& engine) {
  using A = ScenarioInput::Action;
  switch (in.action) {
    case A::Press:
      if (in.pointer == 2) {
        // Each finger's last position is remembered, because a release has no coordinates and a
        // drag may lack y. A press at 270,200 and a drag to x 400 move the pointer to 400,200, and
        // the release happens there.
        secondPointer_ = {in.x, in.y};
        tv::Input::QueueSecondPointerDown(secondPointer_);
        break;
      }
      pointer_ = {in.x, in.y};
      tv::Input::QueuePointerDown(pointer_, in.touch);
      break;
    case A::Drag: {
      // A reference, so the move also updates the remembered position that the next drag or
      // release starts from.
      tv::Vec2& p = in.pointer == 2 ? secondPointer_ : pointer_;
      p.x = in.x;
      if (in.hasY) p.y = in.y;
      if (in.pointer == 2) {
        tv::Input::QueueSecondPointerMove(p);
      } else {
        tv::Input::QueuePointerMove(p);
      }
      break;
    }
    case A::Release:
      if (in.pointer == 2) {
        tv::Input::QueueSecondPointerUp(secondPointer_);
      } else {
        tv::Input::QueuePointerUp(pointer_);
      }
      break;
    case A::Button: {
      // A name with no active button is a mistake in the file and ends the run. A button that is
      // found but refuses the press just gets a note, and the exit status is not touched.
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
    case A::Home:
      // The phone's home button: the host notes it and the app loses focus.
      tv::HostBridge::SetHomeButtonPressed(true);
      engine.SetApplicationFocus(false);
      break;
    case A::CloseAd:
      // Does nothing when there is no ad network to ask.
      if (tv::ads::AdNetwork* net = tv::ads::AdNetwork::Find()) net->CloseShowing();
      break;
    case A::Network:
      tv::Network::SetReachable(in.on);
      break;
    case A::Reward:
      // The one coin counter every reward of the game pays through (a key box, the gift box, a
      // rewarded video), for rewards whose screens a file cannot reach yet.
      if (RemoteConfigController* rc = RemoteConfigController::instance.get()) rc->IncreaseTotalCoins(in.coins);
      break;
  }
}

// Fields print in the order asked for, after the frame and the label; then the named keys, the
// panels and the objects.
OJson ScenarioPlayer::Probe(const ScenarioProbe& p, scene::GameBootstrap& game) {
  // Builds the line in the order it is printed. The frame is the one the probe asked for, not the
  // one AfterStep was called with.
  OJson out = OJson::object();
  out["frame"] = p.frame;
  if (!p.label.empty()) out["label"] = p.label;
  // One snapshot serves all the fields, so they describe the same moment. The lookups need no null
  // check, as ReadProbe accepted just names that FindProbeField knows or took them from the field
  // table.
  const SquadSnapshot s = TakeSquadSnapshot();
  for (const std::string& field : p.fields) out[field] = FindProbeField(field)->read(s);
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
      // A missing panel ends the run as an error in the file, unlike a missing entry of "objects",
      // which is reported as a value.
      if (!go)
        throw DataError(Where(p.path + "/panels/" + std::to_string(i)) + ": no object named \"" +
                        p.panels[i] + "\" at frame " + std::to_string(p.frame));
      panels[p.panels[i]] = go->activeInHierarchy();
    }
    out["panels"] = panels;
  }
  if (!p.objects.empty()) {
    OJson objects = OJson::object();
    for (const ScenarioObjectRead& o : p.objects) {
      const std::vector<tv::GameObject*> all = ObjectsNamed(o.name, o.within);
      // An index past the end gives null, which is printed as a missing object.
      tv::GameObject* go = size_t(o.index) < all.size() ? all[size_t(o.index)] : nullptr;
      OJson v = OJson::object();
      for (const std::string& prop : o.properties) {
        if (prop == "count") {
          // Counts the active objects, while the index picks from everything found. With three
          // found and one of them inactive, count is 2 and index 2 still names the third.
          v["count"] = std::count_if(all.begin(), all.end(), [](tv::GameObject* g) { return g->activeInHierarchy(); });
        } else if (prop == "exists") {
          v["exists"] = go != nullptr;
        } else if (go) {
          // For a missing object these properties are left out rather than printed with a made-up
          // value. Check then finds nothing at their path and hands Meets a null.
          v[prop] = FindObjectProperty(prop)->read(*go);
        }
      }
      // A missing object still says so, whatever was asked.
      if (!go && !v.contains("exists")) v["exists"] = false;
      objects[o.key] = v;
    }
    out["objects"] = objects;
  }
  return out;
}

// Finds the value at the same path in the line printed under `label`. It returns null when no such
// line has been printed or the line lacks the value, as for the text of an object that was missing
// then. The pointer leads into printed_ and is used within the same Check, before another line is
// added.
const OJson* ScenarioPlayer::Earlier(const std::string& label, const std::vector<std::string>& value) const {
  for (const OJson& line : printed_) {
    if (!line.contains("label") || line["label"] != label) continue;
    const OJson* v = &line;
    for (const std::string& key : value) {
      if (!v->is_object() || !v->contains(key)) return nullptr;
      v = &(*v)[key];
    }
    return v;
  }
  return nullptr;
}

// Compares a probe's line with its expectations, both the probe's own and those of its objects.
// Failures are collected and thrown together, so one run shows everything wrong with the probe.
void ScenarioPlayer::Check(const ScenarioProbe& p, const OJson& got) {
  std::vector<std::string> failures;
  auto check = [&](const std::string& where, const json& want, ValueKind kind, const std::vector<std::string>& value) {
    const OJson* have = &got;
    for (const std::string& key : value) {
      // Once a step is missing, `have` stays null for the rest of the path, and Meets decides what
      // an absent value means.
      have = have && have->is_object() && have->contains(key) ? &(*have)[key] : nullptr;
    }
    std::string why;
    // The reference supplies just a label; the path is that of the value being checked. An
    // expectation on {"keys", "Coin"} that names "start" is compared with Coin in the line
    // labelled "start".
    EarlierValue earlier = [&](const std::string& label) { return Earlier(label, value); };
    if (!Meets(want, kind, have, earlier, why))
      failures.push_back(Where(where) + ": expected " + want.dump() + ", got " + why + " at frame " +
                         std::to_string(p.frame));
  };
  if (!p.expect.is_null()) {
    for (auto it = p.expect.begin(); it != p.expect.end(); ++it) {
      const std::string& key = it.key();
      if (const ProbeField* f = FindProbeField(key)) {
        check(p.path + "/expect/" + key, it.value(), f->kind, {key});
        continue;
      }
      // CheckExpect has already refused names that are neither a field nor one of these lists, so
      // nothing is skipped here without a word.
      for (const NamedList& n : kNamedLists)
        if (key == n.name)
          for (auto w = it.value().begin(); w != it.value().end(); ++w)
            check(p.path + "/expect/" + key + "/" + w.key(), w.value(), n.kind, {key, w.key()});
    }
  }
  for (size_t i = 0; i < p.objects.size(); ++i) {
    const ScenarioObjectRead& o = p.objects[i];
    // `expect` stays null for an entry that just reads its properties.
    if (o.expect.is_null()) continue;
    for (auto it = o.expect.begin(); it != o.expect.end(); ++it)
      check(o.path + "/expect/" + it.key(), it.value(), FindObjectProperty(it.key())->kind, {"objects", o.key, it.key()});
  }
  if (!failures.empty()) throw ExpectationFailed{failures};
}

}  // namespace app
