// "cannon": the tap-fired cannon beside the road: its model, a barrel that tilts once at start and
// a muzzle at the barrel's end; every tap fires a ball along the cannon's forward direction.
//   {"kind": "cannon", "mesh": "cannon", "position": [4, 0, 10], "rotation": [0, -90, 0]}

#include "game/combat/cannon_shot.h"
#include "game/level/piece_kind.h"
#include "platform/media/material.h"
#include "platform/media/renderer.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace {

tv::GameObject* BulletTemplate() {
  static tv::Ref<tv::GameObject> cached;
  if (tv::GameObject* t = cached.get()) return t;
  tv::GameObject* root = tv::GameObject::CreateTemplate("CannonBall");
  root->transform()->SetLocalScale(tv::Vec3(0.45f));
  auto* r = root->AddComponent<tv::MeshRenderer>();
  r->mesh = "sphere";
  r->sharedMaterial = tv::Material::Create("CannonBall", tv::Color(0.15f, 0.15f, 0.17f, 1));
  root->AddComponent<tv::SphereCollider>()->radius = 0.5f;
  root->AddComponent<tv::Rigidbody>()->mass = 1;
  cached = root;
  return root;
}

void BuildCannon(tv::GameObject* piece, const pieces::BuildContext& ctx) {
  pieces::AddModel(piece, ctx.spec);
  pieces::AddAnimation(piece, ctx.spec);
  tv::GameObject* barrel = tv::GameObject::Create("Barrel", piece->transform());
  barrel->transform()->SetLocalPosition(tv::Vec3(0, 1.0f, 0));
  tv::GameObject* muzzle = tv::GameObject::Create("Muzzle", barrel->transform());
  muzzle->transform()->SetLocalPosition(tv::Vec3(0, 0, 1.4f));
  auto* shot = piece->AddComponent<CannonShot>();
  shot->bulletPrefab = BulletTemplate();
  shot->bulletSpawn = muzzle;
}

const bool kKind =
    pieces::RegisterPieceKind(pieces::PieceKind("cannon", &BuildCannon).Keys(pieces::ModelKeys()).Requires({"mesh"}));

}  // namespace
