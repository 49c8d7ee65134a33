// "fortress": the end of a level (see fortress_piece.h for the entry).

#include "game/combat/fortress_piece.h"

#include <string>

#include "game/combat/combat_pieces.h"
#include "game/level/mesh_names.h"
#include "game/level/piece_kind.h"

namespace {

using data::JsonReader;

// Depth-first search that tests the starting object before its children, so the first match in
// tree order wins. The piece itself takes part, so it must not bear the name of one of its parts.
tv::GameObject* FindPart(tv::Transform* t, const char* name) {
  if (t->gameObject()->name == name) return t->gameObject();
  for (int i = 0; i < t->childCount(); ++i)
    if (tv::GameObject* found = FindPart(t->GetChild(i), name)) return found;
  return nullptr;
}

// Reads each value only to have it checked and drops the result; BuildPart reads them again. Names
// from all depths go into the one list, so a required part may sit anywhere in the tree.
void CheckPart(const JsonReader& part, std::vector<std::string>& names) {
  part.OnlyKeys({"name", "position", "scale", "mesh", "color", "layer", "trigger", "children"});
  const std::string name = part["name"].String();
  if (name.empty()) part["name"].Fail("expected a non-empty name");
  names.push_back(name);
  if (part.Has("position")) pieces::ReadVec3(part["position"]);
  if (part.Has("scale")) pieces::ReadVec3(part["scale"]);
  if (part.Has("mesh")) pieces::ReadMeshName(part["mesh"]);
  if (part.Has("color")) pieces::ReadColor(part["color"]);
  if (part.Has("layer")) part["layer"].String();
  if (part.Has("trigger")) pieces::ReadVec3(part["trigger"]);
  if (part.Has("children")) {
    const JsonReader children = part["children"];
    if (!children.json().is_array()) children.Fail("expected an array of parts");
    for (size_t i = 0; i < children.size(); ++i) CheckPart(children[i], names);
  }
}

// At load: every part well formed, each named part present once.
void ReadFortress(const JsonReader& r, pieces::PieceSpec&) {
  const JsonReader parts = r["parts"];
  if (!parts.json().is_array()) parts.Fail("expected an array of parts");
  std::vector<std::string> names;
  for (size_t i = 0; i < parts.size(); ++i) CheckPart(parts[i], names);
  // Parts outside the layout may repeat or be missing. A required name counted 0 times gives
  // "expected a part named", counted twice "expected one part named".
  for (const char* needed : kFortressLayout) {
    const auto n = std::count(names.begin(), names.end(), needed);
    if (n != 1)
      parts.Fail(std::string(n == 0 ? "expected a part named \"" : "expected one part named \"") + needed + "\"");
  }
}

// Builds one part and then its subtree. Places and scales are relative to the parent part, so a
// parent scaled by 2 moves a child at z 3 to 6 units away. A mesh without its own colour takes the
// fortress's, not that of the part above it.
void BuildPart(tv::Transform* parent, const JsonReader& part, const pieces::BuildContext& ctx) {
  const std::string name = part["name"].String();
  const tv::Vec3 position = part.Has("position") ? pieces::ReadVec3(part["position"]) : tv::Vec3(0);
  const tv::Vec3 scale = part.Has("scale") ? pieces::ReadVec3(part["scale"]) : tv::Vec3(1);
  tv::GameObject* go = nullptr;
  if (part.Has("mesh")) {
    const tv::Color color = part.Has("color") ? pieces::ReadColor(part["color"]) : ctx.spec.color;
    go = pieces::MakeMesh(parent, name, part["mesh"].String(), color, position, scale);
  } else {
    go = tv::GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(position);
    go->transform()->SetLocalScale(scale);
  }
  if (part.Has("layer")) {
    const std::string layer = part["layer"].String();
    // The layer table comes with the build context, which CheckPart does not get, so an unknown
    // layer name only shows up here.
    if (!ctx.layers.byName.count(layer)) part["layer"].Fail("expected a layer of assets/game.json, found \"" + layer + "\"");
    go->layer = ctx.layers.Get(layer);
  }
  if (part.Has("trigger")) pieces::AddTriggerBox(go, pieces::ReadVec3(part["trigger"]));
  if (part.Has("children")) {
    // The children need this part's transform as their parent, so they come last. CheckPart has
    // already made sure this is an array.
    const JsonReader children = part["children"];
    for (size_t i = 0; i < children.size(); ++i) BuildPart(go->transform(), children[i], ctx);
  }
}

void BuildFortress(tv::GameObject* piece, const pieces::BuildContext& ctx) {
  const JsonReader parts = ctx.data["parts"];
  for (size_t i = 0; i < parts.size(); ++i) BuildPart(piece->transform(), parts[i], ctx);
  // The fortress's behaviour: the boss controller, its boss group, the figures and effects.
  combat::SetupFortress(piece, ctx.spec.color, ctx.soundPlayers);
}

const bool kKind = pieces::RegisterPieceKind(pieces::PieceKind("fortress", &BuildFortress)
                                                 .Keys({"color"})
                                                 .Requires({"parts"})
                                                 .Reads(&ReadFortress)
                                                 .EndsLevel());

}  // namespace

// Each search stays inside the given tree, so a copy yields its own parts and not the template's.
// A null fortress gives a layout of nulls. The pointers own nothing and must not be kept past the
// fortress's life. A new required part needs an entry in kFortressLayout, a field in the struct
// and a line here.
FortressLayout FindFortressLayout(tv::GameObject* fortress) {
  FortressLayout p;
  if (!fortress) return p;
  tv::Transform* t = fortress->transform();
  p.finishLine = FindPart(t, "FinishLine");
  p.endTrigger = FindPart(t, "EndTrigger");
  p.bossArea = FindPart(t, "BossArea");
  p.bossGroup = FindPart(t, "BossGroup");
  p.gates = FindPart(t, "Gates");
  p.gateTrigger = FindPart(t, "GateTrigger");
  p.danceArea = FindPart(t, "DanceArea");
  p.keep = FindPart(t, "Keep");
  p.flag = FindPart(t, "Flag");
  return p;
}
