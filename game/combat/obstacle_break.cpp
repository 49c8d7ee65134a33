#include "game/combat/obstacle_break.h"

#include <algorithm>

#include "game/combat/rocket_launch.h"
#include "game/level/level_animations.h"
#include "platform/media/renderer.h"
#include "platform/tween/tween.h"

void ObstacleBreak::RemapRefs(const tv::CloneMap& map) { map.Remap(obstaclEffect); }

void ObstacleBreak::OnEnable() {
  levelAnimations = GetComponent<LevelAnimations>();
  if (RocketLaunch* launcher = RocketLaunch::instance.get()) {
    std::vector<tv::Ref<tv::Transform>>& targets = launcher->rocketTargets;
    tv::Ref<tv::Transform> me(transform());
    if (!broken && std::find(targets.begin(), targets.end(), me) == targets.end()) targets.push_back(me);
  }
  boxCollider = GetComponent<tv::BoxCollider>();
  capsuleCollider = GetComponent<tv::CapsuleCollider>();
  sphereCollider = GetComponent<tv::SphereCollider>();
}

void ObstacleBreak::OnTriggerEnter(tv::Collider& other) {
  if (other.gameObject()->tag != "Rocket") return;
  if (RocketLaunch* launcher = RocketLaunch::instance.get()) {
    tv::Transform* me = transform();
    std::erase_if(launcher->rocketTargets, [me](const tv::Ref<tv::Transform>& t) { return t.get() == me; });
  }
  broken = true;
  if (tv::GameObject* fx = obstaclEffect.get()) fx->SetActive(true);
  // The obstacle stays where it stood, cracked: its models take the "cracked" look on materials of
  // their own, so other pieces sharing the material keep theirs.
  std::vector<tv::Renderer*> models;
  gameObject()->GetComponentsInChildren<tv::Renderer>(models);
  for (tv::Renderer* r : models) r->material()->mainTexture = "cracked";
  tv::Destroy(other.gameObject());
  LevelAnimations* anim = levelAnimations.get();
  if (tv::BoxCollider* box = boxCollider.get()) {
    box->SetEnabled(false);
    if (anim) anim->StopAnimationRotation();
  }
  if (tv::CapsuleCollider* capsule = capsuleCollider.get()) {
    capsule->SetEnabled(false);
    if (transform()->childCount() > 0) tv::DOKill(transform()->GetChild(0), true);
  }
  // A round obstacle (a saw) is disarmed the same way: a broken obstacle never kills.
  if (tv::SphereCollider* sphere = sphereCollider.get()) sphere->SetEnabled(false);
  if (anim) {
    anim->CircleSawMoveSequence.Kill(false);
    anim->SpikeMoveSequence.Kill(false);
    anim->SpikeMoveZSequence.Kill(false);
  }
}
