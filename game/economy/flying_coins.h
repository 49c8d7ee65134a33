#pragma once
// Flying coin pictures that go with a coin reward: a small pool of copies of one coin picture,
// each flying from where the reward came from to the coin counter and going back to the pool when
// it lands. With every coin in flight, further coins are skipped (the reward itself is paid by the
// coin counter either way). The shop (key boxes) and the level-end screens each own a pool.

#include <deque>
#include <functional>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/routine.h"
#include "platform/tween/ease.h"

struct FlyingCoinPool {
  // Editor values.
  tv::Ref<tv::GameObject> animatedCoinPrefab;  // one flying coin picture
  int maxCoins = 5;                            // size of the pool
  float minAnimDuration = 0.5f, maxAnimDuration = 0.9f;  // one coin's flight, seconds
  tv::EaseType easeType = tv::EaseType::InOutQuad;

  // Run time: the idle coins.
  std::deque<tv::Ref<tv::GameObject>> coinsQueue;

  // maxCoins copies of the picture under `parent`, local scale 1, inactive, all idle.
  void PrepareCoins(tv::Transform* parent);
  // Takes an idle coin (activated) or none when all are flying.
  tv::GameObject* Take();
  // Flies `coin` to `target` (world position) over a random duration within the bounds, then puts
  // it back, inactive.
  void FlyTo(tv::GameObject* coin, tv::Vec3 target);
  // Coins in flight now.
  int flying() const { return int(prepared_) - int(coinsQueue.size()); }

 private:
  size_t prepared_ = 0;
};
