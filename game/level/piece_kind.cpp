/*
 * Keeps the registry of road-piece kinds and the building blocks their builders share. Kind files
 * describe themselves with a chained PieceKind and register it during static initialisation; later
 * lookups by name return that entry with its key lists, reader and builder. Through
 * BuildContactPiece, a builder turns a filled PieceSpec into a model child, a layer and tag, a
 * collider and a looping motion. The value readers check an array's shape before indexing it.
 */
#include "game/level/piece_kind.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "game/level/level_animations.h"
#include "game/level/texture_changer.h"
#include "game/level/texture_mover.h"
#include "platform/media/material.h"
#include "platform/media/renderer.h"
#include "platform/physics/collider.h"

namespace pieces {
namespace {

// The map is created on first use. Kinds register from static initialisers of other files, whose
// order is unspecified, so a plain global could be used before it was constructed.
std::map<std::string, PieceKind>& Kinds() {
  static std::map<std::string, PieceKind> kinds;
  return kinds;
}

// Keeps the order of first mention and skips repeats, so Keys and Requires may overlap, as when
// "mesh" comes through both.
void AddUnique(std::vector<std::string>& to, const std::vector<std::string>& keys) {
  for (const std::string& k : keys)
    if (std::find(to.begin(), to.end(), k) == to.end()) to.push_back(k);
}

}  // namespace

const std::vector<std::string>& ModelKeys() {
  static const std::vector<std::string> keys = {"mesh",     "color",     "rotation",     "scale",
                                                "collider", "animation", "textureMover", "textureChanger"};
  return keys;
}

// An unknown name falls back to layer 0 without an error, so a misspelt layer shows up only as
// wrong contacts.
int LayerTable::Get(const std::string& name) const {
  auto it = byName.find(name);
  return it == byName.end() ? 0 : it->second;
}

PieceKind::PieceKind(std::string name, Builder build) : name_(std::move(name)), build_(build) {
  if (!build_) throw std::logic_error("piece kind \"" + name_ + "\" has no builder");
  // These three are accepted for every kind, yet become mandatory only if passed to Requires.
  keys_ = {"kind", "name", "position"};
}

PieceKind& PieceKind::Keys(const std::vector<std::string>& keys) {
  AddUnique(keys_, keys);
  return *this;
}

PieceKind& PieceKind::Requires(const std::vector<std::string>& keys) {
  AddUnique(keys_, keys);
  AddUnique(required_, keys);
  return *this;
}

PieceKind& PieceKind::Reads(Reader read) {
  read_ = read;
  return *this;
}

PieceKind& PieceKind::EndsLevel() {
  endsLevel_ = true;
  return *this;
}

bool RegisterPieceKind(PieceKind kind) {
  // Copied before the move below, because the key and the error text still need the name once kind
  // has been moved from.
  const std::string name = kind.name();
  // emplace leaves an existing entry alone and reports false, so a duplicate never replaces the
  // first. Thrown from a static initialiser, the exception ends the program at startup.
  if (!Kinds().emplace(name, std::move(kind)).second)
    throw std::logic_error("piece kind \"" + name + "\" registered twice");
  return true;
}

// The pointer stays valid when more kinds register, since a std::map does not move its elements.
const PieceKind* FindPieceKind(const std::string& name) {
  auto it = Kinds().find(name);
  return it == Kinds().end() ? nullptr : &it->second;
}

std::vector<std::string> PieceKindNames() {
  std::vector<std::string> out;
  for (const auto& [name, kind] : Kinds()) out.push_back(name);
  return out;
}

tv::GameObject* MakeMesh(tv::Transform* parent, const std::string& name, const std::string& mesh, tv::Color color,
                         tv::Vec3 localPos, tv::Vec3 scale) {
  // Each call makes a new material, so recolouring one object leaves the others alone; callers of
  // the other overload can share one instead.
  auto material = std::make_shared<tv::Material>();
  material->color = color;
  return MakeMesh(parent, name, mesh, std::move(material), localPos, scale);
}

tv::GameObject* MakeMesh(tv::Transform* parent, const std::string& name, const std::string& mesh,
                         std::shared_ptr<tv::Material> material, tv::Vec3 localPos, tv::Vec3 scale) {
  tv::GameObject* go = tv::GameObject::Create(name, parent);
  go->transform()->SetLocalPosition(localPos);
  go->transform()->SetLocalScale(scale);
  auto* r = go->AddComponent<tv::MeshRenderer>();
  r->mesh = mesh;
  r->sharedMaterial = std::move(material);
  return go;
}

void AddModel(tv::GameObject* piece, const PieceSpec& p) {
  // Without a mesh there is no child to carry textures, so the mover and changer settings are
  // ignored too.
  if (p.mesh.empty()) return;
  tv::GameObject* model = MakeMesh(piece->transform(), "Model", p.mesh, p.color, tv::Vec3(0), p.scale);
  if (p.textureMover) {
    auto* mover = model->AddComponent<TextureMover>();
    mover->scrollSpeed = p.scrollSpeed;
  }
  if (!p.textures.empty()) {
    // The changer sits on the piece and reaches the model through ramp, while the mover sits on
    // the model itself.
    auto* changer = piece->AddComponent<TextureChanger>();
    changer->ramp = model;
    changer->textures = p.textures;
    changer->timeBetweenChange = p.timeBetweenChange;
  }
}

void AddCollider(tv::GameObject* go, const PieceSpec& p, bool trigger) {
  // A positive radius wins even when a box size is given: radius 0.8 with size 4, 0.6, 6 makes a
  // sphere.
  if (p.colliderRadius > 0) {
    auto* c = go->AddComponent<tv::SphereCollider>();
    c->radius = p.colliderRadius;
    c->center = p.colliderCenter;
    c->isTrigger = trigger;
  } else {
    auto* c = go->AddComponent<tv::BoxCollider>();
    c->size = p.colliderSize;
    c->center = p.colliderCenter;
    c->isTrigger = trigger;
  }
}

void AddTriggerBox(tv::GameObject* go, tv::Vec3 size, tv::Vec3 center) {
  auto* c = go->AddComponent<tv::BoxCollider>();
  c->size = size;
  c->center = center;
  c->isTrigger = true;
}

void AddAnimation(tv::GameObject* go, const PieceSpec& p) {
  if (!p.animated) return;
  auto* a = go->AddComponent<LevelAnimations>();
  // The spec stores the kind as a plain int, and this cast does no range check, so the number must
  // already be a valid AnimationObjects value.
  a->ObjectAnimate = LevelAnimations::AnimationObjects(p.animation);
  a->MovePosStartX = p.movePosStartX;
  a->MovePosEndX = p.movePosEndX;
  a->MovePosStartY = p.movePosStartY;
  a->MovePosEndY = p.movePosEndY;
  a->moveSpeed = p.moveSpeed;
}

void BuildContactPiece(tv::GameObject* piece, const BuildContext& ctx, const char* layer, const char* tag, bool trigger) {
  AddModel(piece, ctx.spec);
  piece->layer = ctx.layers.Get(layer);
  // An empty tag keeps whatever tag the piece has; tag must not be null, as it is dereferenced
  // here.
  if (*tag) piece->tag = tag;
  AddCollider(piece, ctx.spec, trigger);
  AddAnimation(piece, ctx.spec);
}

tv::Vec3 ReadVec3(const data::JsonReader& r) {
  if (!r.json().is_array() || r.json().size() != 3) r.Fail("expected an array of 3 numbers");
  return tv::Vec3(r[0].Float(), r[1].Float(), r[2].Float());
}

tv::Color ReadColor(const data::JsonReader& r) {
  if (!r.json().is_array() || (r.json().size() != 3 && r.json().size() != 4))
    r.Fail("expected a colour: an array of 3 or 4 numbers in [0, 1]");
  // Alpha starts at 1, so three numbers give an opaque colour; a fourth replaces it through w.
  tv::Color c(r[0].Float(0, 1), r[1].Float(0, 1), r[2].Float(0, 1), 1);
  if (r.json().size() == 4) c.w = r[3].Float(0, 1);
  return c;
}

}  // namespace pieces
