#pragma once
// The economy's pieces of the gameplay scene's screens: the menu's upgrade button (what it buys,
// its price beside a coin, grey when the balance does not cover it) and the flying coin pictures
// of the coin rewards.

#include "platform/engine/game_object.h"

class PlayerManager;

namespace scene {

// The upgrade button on the menu canvas, wired to PlayerManager::PlayerAddLevel; fills the
// component's button references (runnerDoubleBtn, playerImage, CoinTxt).
void BuildUpgradeButton(PlayerManager* pm, tv::Transform* menu);

// A flying coin picture: an inactive UI template that the coin pools copy.
tv::Ref<tv::GameObject> MakeFlyingCoinTemplate();

}  // namespace scene
