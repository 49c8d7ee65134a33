#pragma once
// Road-piece kinds: every object a chunk of assets/levels.json may place ("hazard", "doorPair",
// "fortress", …) is one registered kind, defined in one file beside the component it builds
// (game/level/hazard_piece.cpp, game/squad/door_pair_piece.cpp, game/combat/fortress_piece.cpp, …).
// A kind names the keys its entries may carry and must carry, optionally reads its own fields when
// the file is loaded, and builds its objects on a chunk template. The loader (game/scene/game_data)
// accepts only registered kinds and the template builder calls their builders, so a kind that is
// accepted always has a builder.
//
//   void BuildSign(tv::GameObject* piece, const pieces::BuildContext& ctx) { ... }
//   const bool kKind = pieces::RegisterPieceKind(
//       pieces::PieceKind("sign", &BuildSign).Keys(pieces::ModelKeys()).Requires({"mesh"}));
//
// The game library is linked whole (CMake target tarnvale_game_all), so a kind's file needs no
// reference from anywhere else.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/audio/sound_play_time.h"
#include "game/data/json_reader.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace tv {
class Material;
}

namespace pieces {

// Physics layers of the gameplay scene by name (assets/game.json "layers").
struct LayerTable {
  std::map<std::string, int> byName;
  int Get(const std::string& name) const;  // 0 when unknown
};

// One object placed on a road piece, with the fields every kind may share.
struct PieceSpec {
  std::string kind;
  std::string name;
  std::string mesh;
  tv::Color color{1, 1, 1, 1};
  tv::Vec3 position{0};
  tv::Vec3 rotation{0};
  tv::Vec3 scale{1};
  std::string path;  // JSON pointer of the entry inside levels.json

  // Looping motion (hazards, keys, props).
  bool animated = false;
  int animation = 0;  // LevelAnimations::AnimationObjects
  float movePosStartX = 0, movePosEndX = 0, movePosStartY = 0, movePosEndY = 0, moveSpeed = 1;

  // Scrolling or cycling surfaces (props).
  bool textureMover = false;
  float scrollSpeed = 0.5f;
  std::vector<std::string> textures;
  float timeBetweenChange = 0.1f;

  // Collision volume: a box of `colliderSize` (or a sphere of `colliderRadius` when > 0).
  tv::Vec3 colliderSize{0};
  float colliderRadius = 0;
  tv::Vec3 colliderCenter{0};

  int amount = 0;  // enemy groups: enemies; breakables: hit points
};

// What a builder gets besides the piece's object (already named, placed and turned).
struct BuildContext {
  const PieceSpec& spec;
  data::JsonReader data;  // the piece's entry in levels.json
  float roadWidth;
  const LayerTable& layers;
  // Timed sound players of assets/game.json by name ("fireworks", "bossFight").
  const std::map<std::string, SoundPlayerSpec>& soundPlayers;
};

using Builder = void (*)(tv::GameObject* piece, const BuildContext& ctx);
// Reads and checks the kind's own fields when the file is loaded (errors through entry.Fail).
using Reader = void (*)(const data::JsonReader& entry, PieceSpec& spec);

// The keys of a piece drawn as a model: mesh, colour, turn, scale, collider, looping motion,
// scrolling or cycling textures.
// (A function, so kinds registered from other files' static initialisers can use it.)
const std::vector<std::string>& ModelKeys();

class PieceKind {
 public:
  // A kind is made with its builder; there is no kind without one.
  PieceKind(std::string name, Builder build);

  // Keys an entry may carry besides "kind", "name" and "position" (added to those given so far).
  PieceKind& Keys(const std::vector<std::string>& keys);
  // Keys an entry must carry; each is also accepted.
  PieceKind& Requires(const std::vector<std::string>& keys);
  PieceKind& Reads(Reader read);
  // A chunk holding this kind may end a level.
  PieceKind& EndsLevel();

  const std::string& name() const { return name_; }
  const std::vector<std::string>& keys() const { return keys_; }
  const std::vector<std::string>& required() const { return required_; }
  Builder builder() const { return build_; }
  Reader reader() const { return read_; }
  bool endsLevel() const { return endsLevel_; }

 private:
  std::string name_;
  Builder build_;
  Reader read_ = nullptr;
  std::vector<std::string> keys_;
  std::vector<std::string> required_;
  bool endsLevel_ = false;
};

// Returns true so the call can initialise a namespace-scope constant. Throws std::logic_error for a
// second kind of the same name or a null builder.
bool RegisterPieceKind(PieceKind kind);
const PieceKind* FindPieceKind(const std::string& name);  // nullptr when unknown
std::vector<std::string> PieceKindNames();                // sorted

// ---- shared by the builders ----

// A child drawn with `mesh` in its own material of `color`, or in a given material.
tv::GameObject* MakeMesh(tv::Transform* parent, const std::string& name, const std::string& mesh, tv::Color color,
                         tv::Vec3 localPos, tv::Vec3 scale);
tv::GameObject* MakeMesh(tv::Transform* parent, const std::string& name, const std::string& mesh,
                         std::shared_ptr<tv::Material> material, tv::Vec3 localPos, tv::Vec3 scale);
// The "Model" child of a piece that names a mesh, with its scrolling or cycling textures.
void AddModel(tv::GameObject* piece, const PieceSpec& spec);
// The piece's collider from its "collider" entry (a sphere when it gives a radius, else a box).
void AddCollider(tv::GameObject* piece, const PieceSpec& spec, bool trigger);
// A trigger box.
void AddTriggerBox(tv::GameObject* go, tv::Vec3 size, tv::Vec3 center = tv::Vec3(0));
// The looping motion of the piece's "animation" entry, if it has one.
void AddAnimation(tv::GameObject* piece, const PieceSpec& spec);
// A piece the runners meet: its model, on `layer` (tagged `tag` unless empty), with its collider (a
// trigger when `trigger`) and its looping motion.
void BuildContactPiece(tv::GameObject* piece, const BuildContext& ctx, const char* layer, const char* tag, bool trigger);

// Value readers of the data files.
tv::Vec3 ReadVec3(const data::JsonReader& r);
tv::Color ReadColor(const data::JsonReader& r);

}  // namespace pieces
