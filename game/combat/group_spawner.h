#pragma once
// One group of enemies on the road. At start it creates `amount` copies of the enemy template under
// its container (each keeps the template's own local placement), then watches for the group's end:
// once the container is empty and no enemy anywhere is charging, the squad gets its running speed
// back and the spawner removes itself. Being destroyed for any other reason (a wipe-out takes the
// whole group) does the same reset.

#include <vector>

#include "platform/engine/game_object.h"

class GroupSpawner : public tv::Behaviour<GroupSpawner> {
 public:
  tv::Ref<tv::GameObject> objectToSpawn;  // template; its root carries Enemy
  int amount = 0;
  tv::Ref<tv::Transform> parent;  // the container

  // Every enemy that has picked a target and not yet been destroyed, over all groups.
  static std::vector<tv::Ref<tv::GameObject>> enemyObjs;

  void RemapRefs(const tv::CloneMap& map) override { map.Remap(parent); }
  void Start() override;
  void OnDestroy() override;

  static void ResetStatics();

 private:
  tv::Routine GroupWatch();
  void ResetSquad();
};
