#include "platform/engine/random.h"

#include <algorithm>

namespace tv {
namespace {

struct State {
  uint32_t s[4];
  uint64_t seed;
};

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

State Seeded(uint64_t seed) {
  State st{};
  st.seed = seed;
  uint64_t x = seed;
  uint64_t a = SplitMix(x), b = SplitMix(x);
  st.s[0] = uint32_t(a);
  st.s[1] = uint32_t(a >> 32);
  st.s[2] = uint32_t(b);
  st.s[3] = uint32_t(b >> 32);
  if ((st.s[0] | st.s[1] | st.s[2] | st.s[3]) == 0) st.s[0] = 1;
  return st;
}

State& state() {
  static State st = Seeded(0x7A27A1Eull);
  return st;
}

inline uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

void Random::InitState(uint64_t seed) { state() = Seeded(seed); }
uint64_t Random::seed() { return state().seed; }

uint32_t Random::NextU32() {
  uint32_t* s = state().s;
  const uint32_t result = Rotl(s[1] * 5, 7) * 9;
  const uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(minInclusive));
  // Multiply-shift keeps the draw unbiased enough for game ranges and costs one multiply.
  uint64_t r = (uint64_t(NextU32()) * span) >> 32;
  return int(int64_t(minInclusive) + int64_t(r));
}

float Random::value() {
  // 24 random bits over 2^24 - 1 so both 0 and 1 can come out.
  return float(NextU32() >> 8) / float((1u << 24) - 1);
}

float Random::Range(float minInclusive, float maxInclusive) {
  float r = minInclusive + (maxInclusive - minInclusive) * value();
  // Rounding in the line above can step one ulp past a bound; the bounds themselves are the promise.
  return minInclusive <= maxInclusive ? std::clamp(r, minInclusive, maxInclusive)
                                      : std::clamp(r, maxInclusive, minInclusive);
}

}  // namespace tv
