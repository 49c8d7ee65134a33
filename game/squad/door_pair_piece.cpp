// "doorPair": two doors across the road, each with a bonus for the runner count.
//   {"kind": "doorPair", "position": [0, 0, 20], "left": {"type": "Add", "value": 10},
//    "right": {"type": "Multiply", "value": 2}, "width": 10}
// with "type" one of Add, Multiply, Minus and "value" 1..1000, or both doors {"random": true}.

#include "game/squad/door_pair_piece.h"

#include "game/level/piece_kind.h"
#include "game/squad/bonus_manager.h"
#include "game/squad/door.h"
#include "platform/media/material.h"
#include "platform/media/renderer.h"
#include "platform/media/text_label_3d.h"
#include "platform/physics/collider.h"
#include "platform/physics/layer_mask.h"

namespace {

// Reads one door. For a random door the returned Bonus is only a filler, because Door::Start draws
// the real one; `random` is set to true then and otherwise left as the caller initialised it.
Bonus ReadBonus(const data::JsonReader& r, bool& random) {
  if (!r.json().is_object()) r.Fail("expected an object, found " + data::JsonReader::TypeName(r.json()));
  if (r.Has("random")) {
    r.OnlyKeys({"random"});
    if (!r["random"].Bool()) r["random"].Fail("expected true (or give \"type\" and \"value\")");
    random = true;
    return Bonus();
  }
  r.OnlyKeys({"type", "value"});
  const std::string type = r["type"].String();
  BonusManager::BonusType t;
  if (type == "Add") {
    t = BonusManager::BonusType::Add;
  } else if (type == "Multiply") {
    t = BonusManager::BonusType::Multiply;
  } else if (type == "Minus") {
    t = BonusManager::BonusType::Minus;
  } else {
    // Fail has to throw here, since t has no value on this path.
    r["type"].Fail("expected Add, Multiply or Minus, found \"" + type + "\"");
  }
  // The value is at least 1, so the direction of the effect comes from the type alone.
  return Bonus(t, r["value"].Int(1, 1000));
}

}  // namespace

// Both doors are read and compared before any component is added, so bad bonus data leaves the
// piece untouched.
void BuildDoorPair(tv::GameObject* piece, const data::JsonReader& pieceData) {
  bool leftRandom = false, rightRandom = false;
  const Bonus left = ReadBonus(pieceData["left"], leftRandom);
  const Bonus right = ReadBonus(pieceData["right"], rightRandom);
  // The pair draws both bonuses or neither.
  if (leftRandom != rightRandom)
    pieceData[leftRandom ? "right" : "left"].Fail("the other door is random: make both doors {\"random\": true}");
  const float width = pieceData.Has("width") ? pieceData["width"].Float(1, 1000) : 10.0f;

  auto* door = piece->AddComponent<Door>();
  // Either flag would do, as they are equal by now.
  door->randomBonuses = leftRandom;
  door->leftBonus = left;
  door->rightBonus = right;
  // A negative result means the layer name is unknown; the doors then use layer 0.
  const int doorLayer = tv::LayerMask::NameToLayer("Door") >= 0 ? tv::LayerMask::NameToLayer("Door") : 0;
  // For width 10 each door is 4.8 wide and centred at x -2.5 or 2.5, which leaves a gap of 0.2 in
  // the middle.
  const float doorWidth = width * 0.5f - 0.2f;
  for (int side : {-1, 1}) {
    // The door object carries the collider and sinks when touched; its model and label go with it.
    tv::GameObject* d = tv::GameObject::Create(side < 0 ? "LeftDoor" : "RightDoor", piece->transform());
    d->layer = doorLayer;
    // The sign of x matters beyond layout: Door::BonusFor picks the right bonus for x > 0. At y
    // 1.5 a door 3 high stands on the piece's ground level.
    d->transform()->SetLocalPosition(tv::Vec3(side * width * 0.25f, 1.5f, 0));
    auto* box = d->AddComponent<tv::BoxCollider>();
    box->size = tv::Vec3(doorWidth, 3, 0.3f);
    // As a trigger the door reports the touch without blocking the runners.
    box->isTrigger = true;
    // Door::DisableDoors switches off what is in this list, so both colliders must be in it.
    door->doorsColliders.push_back(box);
    tv::GameObject* model = tv::GameObject::Create("Model", d->transform());
    // The scale sits on the model rather than on the door object, which would stretch the label
    // and the collider as well.
    model->transform()->SetLocalScale(tv::Vec3(doorWidth, 3, 0.3f));
    auto* r = model->AddComponent<tv::MeshRenderer>();
    r->mesh = "door";
    r->sharedMaterial = tv::Material::Create("Door", tv::Color(0.35f, 0.75f, 1.0f, 0.45f));
    tv::GameObject* text = tv::GameObject::Create("Label", d->transform());
    // The door's face is at z -0.15, so -0.3 puts the label in front of it.
    text->transform()->SetLocalPosition(tv::Vec3(0, 0.5f, -0.3f));
    auto* label = text->AddComponent<tv::TextLabel3D>();
    label->characterSize = 1.4f;
    label->outline = true;
    (side < 0 ? door->leftDoorText : door->rightDoorText) = label;
  }
}

namespace {

void BuildPiece(tv::GameObject* piece, const pieces::BuildContext& ctx) { BuildDoorPair(piece, ctx.data); }

// Requiring both doors here lets BuildDoorPair read them without a Has check; width stays
// optional.
const bool kKind =
    pieces::RegisterPieceKind(pieces::PieceKind("doorPair", &BuildPiece).Keys({"width"}).Requires({"left", "right"}));

}  // namespace
