#pragma once
// The boosters' pieces of the gameplay scene's screens: the shield indicator with its timer ring,
// the colour wheel drawn as one segment per squad colour under a fixed pointer, and the booster
// shop's sections (packs with their prices, a video for one, the combo packs).

#include "platform/engine/game_object.h"

class PlayerManager;
class ShopManager;

namespace scene {

// The shield indicator on the in-play canvas, inactive: a dark disc whose first child's first
// child is the timer ring ("ShieldFill", a radial fill from the top), the shield icon above it.
tv::GameObject* BuildShieldIndicator(tv::Transform* canvas);

// The colour wheel on the menu canvas (sets pm->wheel): segment i of pm->color is centred i ×
// (360 / segments) degrees counter-clockwise from the top in the wheel's own frame, so the wheel
// turned by -(that angle) brings it under the pointer at the top.
void BuildColorWheel(PlayerManager* pm, tv::Transform* menu);

// The booster shop panel's child 0 (sections 0 rockets, 1 arrows, 2 shields) and the combo row.
// The sections' object also carries the panel's frame, so the frame draws under them.
void BuildBoosterShopSections(tv::GameObject* panel, tv::Ref<ShopManager> shop);

}  // namespace scene
