#pragma once
// The one seedable random source. Integer ranges exclude the upper bound, real ranges include both
// bounds. The generator is our own (xoshiro128**) so a seed gives the same run on every platform.

#include <cstdint>

namespace tv {

class Random {
 public:
  static void InitState(uint64_t seed);
  // min <= r < max; returns min when max <= min.
  static int Range(int minInclusive, int maxExclusive);
  // min <= r <= max (either order of the bounds).
  static float Range(float minInclusive, float maxInclusive);
  // 0 <= r <= 1.
  static float value();
  static uint32_t NextU32();
  static uint64_t seed();
};

}  // namespace tv
