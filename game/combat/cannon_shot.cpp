/*
 * Tilts the barrel with a tween, then polls the pointer each frame and launches a clone of the
 * bullet template from the muzzle.
 */
#include "game/combat/cannon_shot.h"

#include "platform/engine/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/tween/tween.h"

void CannonShot::Start() {
  tv::GameObject* spawn = bulletSpawn.get();
  if (!spawn || !spawn->transform()->parent()) return;
  tv::DORotate(spawn->transform()->parent(), tv::Vec3(60, 0, 0), 0.1f, tv::RotateMode::WorldAxisAdd)
      .SetEase(tv::EaseType::InBounce);
}

void CannonShot::Update() {
  if (tv::Input::GetMouseButtonDown(0)) Fire();
}

void CannonShot::Fire() {
  tv::GameObject* tmpl = bulletPrefab.get();
  tv::GameObject* spawn = bulletSpawn.get();
  if (!tmpl || !spawn) return;
  tv::Transform* at = spawn->transform();
  tv::GameObject* bullet = tv::Instantiate(tmpl, at->position(), at->rotation(), nullptr);
  // The push follows the cannon's own forward axis, not the muzzle's, so the barrel's tilt does
  // not bend the shot. With mass 1 the ball leaves at 50 units per second.
  if (auto* body = bullet->GetComponent<tv::Rigidbody>()) body->AddForce(transform()->forward() * kImpulse, tv::ForceMode::Impulse);
  tv::Destroy(bullet, kBulletLifetime);
  ++shots;
}
