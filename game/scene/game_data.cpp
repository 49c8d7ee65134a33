/*
 * Turns the game.json and levels.json documents into GameConfig and LevelLibrary, stopping at the
 * first value that fails a check. Each Load function reads a file and passes it to its Parse
 * function, which stores a copy of the document in the result and then reads through a JsonReader
 * over that copy. The level parser must go through chunks before finishChunk and levels, because
 * those two name chunks and are stored as indices into the finished list. ReadPiece fills the
 * fields shared between kinds, then hands over to the reader of the piece's own kind.
 */
#include "game/scene/game_data.h"

#include <array>

#include "game/level/mesh_names.h"
#include "game/level/piece_kind.h"

namespace scene {
namespace {

using data::JsonReader;

// A name's position here is the number stored in PieceSpec::animation, so "None" is 0 and "Hammer"
// is 7. Reordering the list changes those numbers.
constexpr std::array<const char*, 16> kAnimationNames = {
    "None",         "SpikeMove",     "CircleSawMove", "CircleSawRotate", "CircleSawRotateY", "SpinStickSpike",
    "SpikeMoveZ",   "Hammer",        "SwingSpike",    "CyclinderRoll",   "CyclinderRollY",   "SpikeJump",
    "CubeRotate",   "KeyRotate",     "KeyBoxAnimate", "ButtonScaleAnimate"};

using pieces::ReadColor;
using pieces::ReadVec3;

void ReadAnimation(const JsonReader& a, PieceSpec& p) {
  a.OnlyKeys({"kind", "movePosStartX", "movePosEndX", "movePosStartY", "movePosEndY", "moveSpeed"});
  const std::string kind = a["kind"].String();
  p.animation = AnimationKindFromName(kind);
  // The lookup gives -1 for an unknown name; the error then lists the accepted names, so a typo
  // can be corrected from the message alone.
  if (p.animation < 0) {
    std::string names;
    for (const char* n : kAnimationNames) names += std::string(names.empty() ? "" : ", ") + n;
    a["kind"].Fail("expected one of " + names + ", found \"" + kind + "\"");
  }
  // Set for every accepted kind, including "None", whose number 0 passes the check above.
  p.animated = true;
  p.movePosStartX = a.Float("movePosStartX", 0);
  p.movePosEndX = a.Float("movePosEndX", 0);
  p.movePosStartY = a.Float("movePosStartY", 0);
  p.movePosEndY = a.Float("movePosEndY", 0);
  // The range applies only to a speed that is given: 0.01 to 600, which rules out zero and
  // negative values. An absent speed becomes 1.
  if (a.Has("moveSpeed")) {
    p.moveSpeed = a["moveSpeed"].Float(0.01, 600);
  } else {
    p.moveSpeed = 1;
  }
}

// Chooses by the first letter, not by sound: "arrow" gets "an", "hammer" gets "a", and an empty
// word gets "a".
std::string Article(const std::string& word) {
  return !word.empty() && std::string("aeiouAEIOU").find(word[0]) != std::string::npos ? "an" : "a";
}

PieceSpec ReadPiece(const JsonReader& r) {
  PieceSpec p;
  // Kept so that LevelLibrary::PieceReader can find this same entry in the stored document later.
  p.path = r.path();
  p.kind = r["kind"].String();
  const pieces::PieceKind* kind = pieces::FindPieceKind(p.kind);
  if (!kind) {
    std::string names;
    for (const std::string& k : pieces::PieceKindNames()) names += (names.empty() ? "" : ", ") + k;
    r["kind"].Fail("expected one of " + names + ", found \"" + p.kind + "\"");
  }
  // The kind has to be known before this point, since it decides which keys are allowed and which
  // are required.
  r.OnlyKeys(kind->keys());
  for (const std::string& key : kind->required())
    if (!r.Has(key)) r.Fail(Article(p.kind) + " " + p.kind + " needs a \"" + key + "\"");
  // Fields shared by several kinds; a kind accepts only those it lists.
  p.name = r.String("name", p.kind);
  // From here on, an absent field keeps the default that PieceSpec gives it.
  if (r.Has("mesh")) p.mesh = pieces::ReadMeshName(r["mesh"]);
  if (r.Has("color")) p.color = ReadColor(r["color"]);
  if (r.Has("position")) p.position = ReadVec3(r["position"]);
  if (r.Has("rotation")) p.rotation = ReadVec3(r["rotation"]);
  if (r.Has("scale")) p.scale = ReadVec3(r["scale"]);
  if (r.Has("animation")) ReadAnimation(r["animation"], p);
  if (r.Has("collider")) {
    JsonReader c = r["collider"];
    c.OnlyKeys({"size", "radius", "center"});
    if (c.Has("center")) p.colliderCenter = ReadVec3(c["center"]);
    if (c.Has("radius")) p.colliderRadius = c["radius"].Float(0.01, 1000);
    if (c.Has("size")) p.colliderSize = ReadVec3(c["size"]);
    // Size and radius may both be given, but a collider with only a center is refused because it
    // has no extent.
    if (!c.Has("radius") && !c.Has("size")) c.Fail("expected \"size\" or \"radius\"");
  }
  // The section's presence is what switches the mover on: an empty object gives a scroll speed of
  // 0.5.
  if (r.Has("textureMover")) {
    JsonReader t = r["textureMover"];
    t.OnlyKeys({"scrollSpeed"});
    p.textureMover = true;
    p.scrollSpeed = t.Float("scrollSpeed", 0.5f);
  }
  if (r.Has("textureChanger")) {
    JsonReader t = r["textureChanger"];
    t.OnlyKeys({"textures", "timeBetweenChange"});
    JsonReader list = t["textures"];
    if (!list.json().is_array() || list.json().empty()) list.Fail("expected a non-empty array of texture names");
    for (size_t i = 0; i < list.size(); ++i) p.textures.push_back(list[i].String());
    p.timeBetweenChange = t.Has("timeBetweenChange") ? t["timeBetweenChange"].Float(0.001, 60) : 0.1f;
  }
  // Runs last, so the kind's reader receives a spec whose shared fields are already filled. A kind
  // without a reader is complete at this point.
  if (pieces::Reader read = kind->reader()) read(r, p);
  return p;
}

}  // namespace

// Exact, case-sensitive match: "Hammer" gives 7 and "hammer" gives -1.
int AnimationKindFromName(const std::string& name) {
  for (size_t i = 0; i < kAnimationNames.size(); ++i)
    if (name == kAnimationNames[i]) return int(i);
  return -1;
}

GameConfig ParseGameConfig(const nlohmann::json& doc, const std::string& displayName) {
  GameConfig cfg;
  cfg.doc = doc;
  cfg.file = displayName;
  JsonReader root(cfg.doc, displayName);
  // The keys of the root are not restricted, since components read their own sections from the
  // stored document.
  if (!doc.is_object()) root.Fail("expected an object");

  JsonReader road = root["road"];
  cfg.roadWidth = road["width"].Float(1, 100);
  if (road.Has("color")) cfg.roadColor = ReadColor(road["color"]);
  if (road.Has("edgeColor")) cfg.roadEdgeColor = ReadColor(road["edgeColor"]);

  JsonReader rm = root["roadManager"];
  rm.OnlyKeys({"debug", "levelToPlay"});
  cfg.roadDebug = rm["debug"].Bool();
  cfg.levelToPlay = rm["levelToPlay"].Int(0, 100000);

  JsonReader cam = root["camera"];
  cam.OnlyKeys({"position", "eulerAngles", "fieldOfView"});
  cfg.cameraPosition = ReadVec3(cam["position"]);
  cfg.cameraEuler = ReadVec3(cam["eulerAngles"]);
  cfg.cameraFieldOfView = cam["fieldOfView"].Float(10, 120);

  JsonReader player = root["player"];
  player.OnlyKeys({"coinsMultiplyLvlComplete", "coinsMultiplyGOver", "totalRunnerLimit", "shieldOnSeconds",
                   "privacyPolicySite"});
  cfg.coinsMultiplyLvlComplete = player["coinsMultiplyLvlComplete"].Float(0, 1000);
  cfg.coinsMultiplyGOver = player["coinsMultiplyGOver"].Float(0, 1000);
  cfg.totalRunnerLimit = player["totalRunnerLimit"].Int(1, 1000);
  cfg.shieldOnSeconds = player["shieldOnSeconds"].Float(0.1, 600);
  cfg.privacyPolicySite = player["privacyPolicySite"].String();
  if (cfg.privacyPolicySite.rfind("https://", 0) != 0)
    player["privacyPolicySite"].Fail("expected an https:// address");

  JsonReader ads = root["nativeAds"];
  ads.OnlyKeys({"isTestAds", "isNativeAdGameover", "isNativeAdExitgame", "maxCoins"});
  cfg.isTestAds = ads["isTestAds"].Bool();
  cfg.isNativeAdGameover = ads["isNativeAdGameover"].Bool();
  cfg.isNativeAdExitgame = ads["isNativeAdExitgame"].Bool();
  cfg.nativeCoinPool = ads["maxCoins"].Int(0, 100);

  JsonReader sounds = root["sounds"];
  if (!sounds.json().is_array()) sounds.Fail("expected an array of sounds");
  for (size_t i = 0; i < sounds.size(); ++i) {
    JsonReader s = sounds[i];
    s.OnlyKeys({"name", "type", "clip", "length", "loop"});
    GameConfig::SoundEntry e;
    e.name = s["name"].String();
    if (e.name.empty()) s["name"].Fail("expected a non-empty name");
    const std::string type = s["type"].String();
    // Without this check a misspelled type would pass as an ordinary sound, because the next line
    // tests only for "Music".
    if (type != "Sound" && type != "Music") s["type"].Fail("expected \"Sound\" or \"Music\", found \"" + type + "\"");
    e.music = type == "Music";
    e.clip = s["clip"].String();
    e.length = s["length"].Float(0.01, 600);
    e.loop = s.Bool("loop", false);
    cfg.sounds.push_back(e);
  }

  if (root.Has("soundPlayers")) {
    JsonReader players = root["soundPlayers"];
    if (!players.json().is_object()) players.Fail("expected an object of sound players by name");
    // The names come from the raw object, while the values go through the reader so that errors
    // carry their path. The object check above must come first: key() throws on array iterators.
    for (auto it = cfg.doc["soundPlayers"].begin(); it != cfg.doc["soundPlayers"].end(); ++it) {
      JsonReader p = players[it.key()];
      p.OnlyKeys({"clip", "clips", "length", "playOnAwake", "loopCheck", "waitTime", "loopWaitTime"});
      SoundPlayerSpec spec;
      spec.clip = p.String("clip", "");
      if (p.Has("clips")) {
        JsonReader clips = p["clips"];
        if (!clips.json().is_array()) clips.Fail("expected an array of clip names");
        for (size_t i = 0; i < clips.size(); ++i) spec.clips.push_back(clips[i].String());
      }
      if (spec.clip.empty() && spec.clips.empty()) p.Fail("expected a \"clip\" or \"clips\"");
      spec.length = p["length"].Float(0.01, 60);
      spec.playOnAwake = p["playOnAwake"].Bool();
      spec.loopCheck = p["loopCheck"].Bool();
      spec.waitTime = p.Has("waitTime") ? p["waitTime"].Float(0, 600) : 1.0f;
      spec.loopWaitTime = p.Has("loopWaitTime") ? p["loopWaitTime"].Float(0, 600) : 0.0f;
      cfg.soundPlayers[it.key()] = spec;
    }
  }

  JsonReader layers = root["layers"];
  if (!layers.json().is_object()) layers.Fail("expected an object of layer numbers by name");
  // The lookup through root has already failed if the section is missing; operator[] on the
  // mutable document would otherwise insert a null there.
  for (auto it = cfg.doc["layers"].begin(); it != cfg.doc["layers"].end(); ++it)
    cfg.layers.byName[it.key()] = layers[it.key()].Int(0, 31);
  // Further layer names are accepted, and two names may share a number; only the absence of one of
  // these stops the load.
  for (const char* needed : {"Runner", "Obstacle", "PathHole", "Enemy", "DoorOpen", "KeyReward", "Door", "BossArea",
                             "TargetEnd", "FinishLine", "DanceFort", "BossEnemy", "Breakable"})
    if (!cfg.layers.byName.count(needed)) layers[needed];  // fails with "missing"
  return cfg;
}

LevelLibrary ParseLevelLibrary(const nlohmann::json& doc, const std::string& displayName) {
  LevelLibrary lib;
  lib.doc = doc;
  lib.file = displayName;
  JsonReader root(lib.doc, displayName);
  root.OnlyKeys({"chunks", "finishChunk", "levels"});

  JsonReader chunks = root["chunks"];
  if (!chunks.json().is_object() || chunks.json().empty()) chunks.Fail("expected an object of chunk templates by name");
  // nlohmann::json keeps object keys sorted, so indices follow the names, not the file: "b"
  // written before "a" still gives a = 0 and b = 1. Adding or renaming a chunk can shift the
  // others, so an index holds only for this loaded library.
  for (auto it = lib.doc["chunks"].begin(); it != lib.doc["chunks"].end(); ++it) {
    JsonReader c = chunks[it.key()];
    c.OnlyKeys({"length", "pieces"});
    ChunkSpec spec;
    spec.name = it.key();
    spec.length = c["length"].Float(1, 10000);
    JsonReader pieces = c["pieces"];
    if (!pieces.json().is_array()) pieces.Fail("expected an array of pieces");
    for (size_t i = 0; i < pieces.size(); ++i) {
      PieceSpec p = ReadPiece(pieces[i]);
      // Both ends are allowed: in a chunk of length 40, z = 0 and z = 40 pass and 40.5 fails. Here
      // x and y are not limited.
      if (p.position.z < 0 || p.position.z > spec.length)
        pieces[i]["position"].Fail("expected a z inside the chunk (0 to " + std::to_string(int(spec.length)) + ")");
      // The kind cannot be null, as ReadPiece has already failed on unknown ones. This must stay
      // ahead of the move below, which may empty p.kind.
      spec.hasFortress = spec.hasFortress || pieces::FindPieceKind(p.kind)->endsLevel();
      spec.pieces.push_back(std::move(p));
    }
    lib.chunks.push_back(std::move(spec));
  }

  JsonReader finish = root["finishChunk"];
  lib.finishChunk = lib.ChunkIndex(finish.String());
  if (lib.finishChunk < 0) finish.Fail("expected the name of a chunk, found \"" + finish.String() + "\"");

  JsonReader levels = root["levels"];
  if (!levels.json().is_array() || levels.json().empty()) levels.Fail("expected a non-empty array of levels");
  for (size_t i = 0; i < levels.size(); ++i) {
    JsonReader l = levels[i];
    l.OnlyKeys({"name", "chunks"});
    LevelSpec spec;
    // An unnamed level is numbered from one, so the entry at index 2 becomes "Level 3".
    spec.name = l.String("name", "Level " + std::to_string(i + 1));
    JsonReader list = l["chunks"];
    if (!list.json().is_array() || list.json().empty()) list.Fail("expected a non-empty array of chunk names");
    for (size_t k = 0; k < list.size(); ++k) {
      const std::string name = list[k].String();
      const int idx = lib.ChunkIndex(name);
      if (idx < 0) list[k].Fail("expected the name of a chunk, found \"" + name + "\"");
      spec.chunks.push_back(idx);
    }
    // Only the last chunk counts; a fortress in an earlier one does not satisfy this. The
    // non-empty check above is what makes back() valid.
    if (!lib.chunks[size_t(spec.chunks.back())].hasFortress)
      list[list.size() - 1].Fail("expected the level to end with a chunk holding a fortress");
    lib.levels.push_back(std::move(spec));
  }
  return lib;
}

// Usable during parsing once the chunks are filled; callers turn the -1 for an unknown name into
// an error at the place that used it.
int LevelLibrary::ChunkIndex(const std::string& name) const {
  for (size_t i = 0; i < chunks.size(); ++i)
    if (chunks[i].name == name) return int(i);
  return -1;
}

// The piece must come from this library, since its path is resolved against this document; at()
// throws if nothing is there. Passing the path on keeps later errors pointing at the full position
// in the file.
data::JsonReader LevelLibrary::PieceReader(const PieceSpec& piece) const {
  return data::JsonReader(doc.at(nlohmann::json::json_pointer(piece.path)), file, piece.path);
}

// The path opens the file; the display name is what errors show and what the result keeps in its
// file field.
GameConfig LoadGameConfig(const std::string& path, const std::string& displayName) {
  return ParseGameConfig(data::LoadJsonFile(path, displayName), displayName);
}

LevelLibrary LoadLevelLibrary(const std::string& path, const std::string& displayName) {
  return ParseLevelLibrary(data::LoadJsonFile(path, displayName), displayName);
}

}  // namespace scene
