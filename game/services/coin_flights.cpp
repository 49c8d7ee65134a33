// The flying coins of the two service components that pay visible rewards: the shop's key boxes and
// the level-end screens. Both pools live under their component, which survives scene reloads, and
// fly to the coin icon of the coin counter (child 1 of child 0 of its coin display).

#include "game/audio/audio_manager.h"
#include "game/services/native_ads.h"
#include "game/services/remote_config_controller.h"
#include "game/services/shop_manager.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/ui/graphic.h"

namespace {

tv::Transform* CoinIcon() {
  RemoteConfigController* rc = RemoteConfigController::instance.get();
  tv::GameObject* coins = rc ? rc->coinsObj.get() : nullptr;
  if (!coins || coins->transform()->childCount() < 1) return nullptr;
  tv::Transform* box = coins->transform()->GetChild(0);
  return box->childCount() > 1 ? box->GetChild(1) : nullptr;
}

void PlayCoinCollect() {
  if (Audio_Manager* audio = Audio_Manager::instance.get()) audio->play("CoinCollect");
}

}  // namespace

// ---- the shop: one coin after another, a tenth of a second apart ----

void ShopManager::Start() { PrepareCoins(); }

void ShopManager::PrepareCoins() {
  // UI pictures need a canvas to be drawn: the pool goes on the shop's canvas when it has one.
  tv::Transform* parent = transform()->childCount() > 0 ? transform()->GetChild(0) : transform();
  flyingCoins.PrepareCoins(parent);
}

void ShopManager::CoinAnimateReward(tv::Vec3 position) {
  StartRoutine(AnimateCoins(position, 4));
  PlayCoinCollect();
}

void ShopManager::AddCoins(tv::Vec3 position, int amount) { StartRoutine(AnimateCoins(position, amount)); }

tv::Routine ShopManager::AnimateCoins(tv::Vec3 position, int amount) {
  for (int i = 0; i < amount; ++i) {
    tv::GameObject* coin = flyingCoins.Take();
    if (!coin) continue;  // every coin is flying: this one is skipped, without a wait
    tv::Ref<tv::GameObject> ref(coin);
    coin->transform()->SetPosition(position + tv::Vec3(float(tv::Random::Range(-70, 70)), 0, 0));
    co_await tv::WaitSeconds(0.1f);
    if (tv::GameObject* c = ref.get()) {
      tv::Transform* icon = CoinIcon();
      flyingCoins.FlyTo(c, icon ? icon->position() : position);
    }
  }
}

// ---- the level-end screens: all coins at once ----


void NativeAds::PrepareCoins() {
  flyingCoins.maxCoins = maxCoins;
  flyingCoins.PrepareCoins(transform()->childCount() > 0 ? transform()->GetChild(0) : transform());
}

void NativeAds::Animate(tv::Vec3 collectedCoinPosition, int amount) {
  if (tv::Transform* icon = CoinIcon()) targetPosition = icon->position();
  for (int i = 0; i < amount; ++i) {
    tv::GameObject* coin = flyingCoins.Take();
    if (!coin) continue;
    coin->transform()->SetPosition(collectedCoinPosition + tv::Vec3(tv::Random::Range(-spread, spread), 0, 0));
    flyingCoins.FlyTo(coin, targetPosition);
  }
}

void NativeAds::CoinAnimateReward() {
  if (tv::Text* from = coinDoubleEarnedTxt.get()) Animate(from->transform()->position(), 5);
  PlayCoinCollect();
}

void NativeAds::AddCoins(tv::Vec3 collectedCoinPosition, int amount) { Animate(collectedCoinPosition, amount); }
