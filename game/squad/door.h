#pragma once
// A door pair across the road: two doors with a bonus each. The squad passes one; that door's bonus
// is applied, the touched door sinks into the road, and both doors stop reacting.

#include <utility>
#include <vector>

#include "game/squad/bonus_manager.h"
#include "platform/engine/game_object.h"
#include "platform/media/text_label_3d.h"
#include "platform/physics/physics.h"


class Door : public tv::Behaviour<Door> {
 public:
  bool randomBonuses = false;
  Bonus rightBonus{BonusManager::BonusType::Add, 10};
  Bonus leftBonus{BonusManager::BonusType::Add, 10};
  std::vector<tv::Ref<tv::Collider>> doorsColliders;
  tv::Ref<tv::TextLabel3D> rightDoorText;
  tv::Ref<tv::TextLabel3D> leftDoorText;

  void RemapRefs(const tv::CloneMap& map) override;
  void Start() override;

  void SetRandomBonuses();
  void ConfigureBonusTexts();
  // Both consume the pair (colliders off, touched door sinks) and read the touched door's bonus.
  int GetRunnersAmountToAdd(tv::Collider* collidedDoor, int currentRunnersAmount);
  std::pair<bool, int> GetRunnersAmountToSubtract(tv::Collider* collidedDoor, int currentRunnersAmount);
  void DisableDoors();

  // The door right of the road's centre (world x > 0) carries rightBonus; x = 0 counts as left.
  const Bonus& BonusFor(const tv::Collider& collidedDoor) const;

 private:
  void Consume(tv::Collider* collidedDoor);

  // The end height of the touched door's sink, fixed at the first of the two consuming calls.
  tv::Ref<tv::Transform> sunk_;
  float sinkY_ = 0;
  bool sinkTarget_ = false;
};
