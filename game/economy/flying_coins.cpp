/*
 * Keeps a queue of inactive coin objects: PrepareCoins fills it, Take hands out the front one, and
 * FlyTo returns it to the back when its tween completes. PrepareCoins must run first, or Take
 * finds nothing and returns null.
 */
#include "game/economy/flying_coins.h"

#include "platform/engine/random.h"
#include "platform/tween/tween.h"

void FlyingCoinPool::PrepareCoins(tv::Transform* parent) {
  tv::GameObject* prefab = animatedCoinPrefab.get();
  if (!prefab) return;
  for (int i = 0; i < maxCoins; ++i) {
    tv::GameObject* coin = tv::Instantiate(prefab, parent);
    coin->transform()->SetLocalScale(tv::Vec3(1));
    coin->SetActive(false);
    coinsQueue.push_back(coin);
    ++prepared_;
  }
}

tv::GameObject* FlyingCoinPool::Take() {
  while (!coinsQueue.empty()) {
    tv::GameObject* coin = coinsQueue.front().get();
    coinsQueue.pop_front();
    if (!coin) {  // destroyed with its parent: it is gone from the pool for good
      // Keeps flying() right: with 5 prepared and one idle coin destroyed, both the total and the
      // queue drop to 4, so it still gives 0.
      --prepared_;
      continue;
    }
    coin->SetActive(true);
    return coin;
  }
  return nullptr;
}

void FlyingCoinPool::FlyTo(tv::GameObject* coin, tv::Vec3 target) {
  const float duration = tv::Random::Range(minAnimDuration, maxAnimDuration);
  tv::Ref<tv::GameObject> ref(coin);
  // The callback holds the pool by plain pointer, so the pool must stay in place until the flight
  // ends.
  tv::DOMove(coin->transform(), target, duration).SetEase(easeType).OnComplete([this, ref] {
    if (tv::GameObject* c = ref.get()) {
      c->SetActive(false);
      coinsQueue.push_back(ref);
    }
  });
}
