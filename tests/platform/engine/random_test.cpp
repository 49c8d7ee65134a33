// The seedable random source: range bounds and reproducible sequences.

#include <gtest/gtest.h>

#include <set>

#include "platform/engine/engine.h"
#include "platform/engine/random.h"

using namespace tv;

// Comparing whole sets checks both directions: for -2..2 the draws have to give -2, -1, 0 and 1
// and never 2. The fixed seed makes the 2000 draws the same on each run.
TEST(Random, IntegerRangeExcludesTheUpperBound) {
  struct Case {
    int lo, hi;
  };
  for (Case c : {Case{0, 3}, Case{-2, 2}, Case{5, 6}}) {
    SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
    Random::InitState(11);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(c.lo, c.hi));
    std::set<int> expected;
    for (int v = c.lo; v < c.hi; ++v) expected.insert(v);
    EXPECT_EQ(seen, expected);
  }
  EXPECT_EQ(Random::Range(4, 4), 4) << "an empty range gives its lower bound";
  EXPECT_EQ(Random::Range(4, 1), 4);
}

TEST(Random, RealRangeIncludesBothBounds) {
  Random::InitState(3);
  // The start values are crossed so that the first draw replaces both. 2^27 draws at one in 2^24
  // give about eight expected hits per bound, and the loop ends early once both are seen.
  float lo = 1, hi = 0;
  bool sawZero = false, sawOne = false;
  // Each bound comes out once in 2^24 draws on average.
  for (int i = 0; i < (1 << 27) && !(sawZero && sawOne); ++i) {
    float v = Random::Range(0.0f, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sawZero |= v == 0.0f;
    sawOne |= v == 1.0f;
  }
  EXPECT_TRUE(sawZero);
  EXPECT_TRUE(sawOne);
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);

  // With this seed the first draw is the top one; lo + (hi - lo) rounds past hi for these bounds.
  constexpr uint64_t kTopDrawSeed = 19333426;
  for (auto [lo, hi] : {std::pair{-10.0f, -3.7f}, std::pair{-6.03797007f, 5.56778431f}, std::pair{0.0f, 1.0f}}) {
    Random::InitState(kTopDrawSeed);
    EXPECT_EQ(Random::Range(lo, hi), hi);
  }
}

TEST(Random, SameSeedSameSequenceAndTheEngineSeedsIt) {
  auto draw = [] {
    std::vector<float> v;
    // Odd steps use the integer overload and even ones the real one, so a comparison covers both.
    for (int i = 0; i < 50; ++i) v.push_back(i % 2 ? float(Random::Range(0, 1000)) : Random::Range(-1.0f, 1.0f));
    return v;
  };
  Random::InitState(42);
  auto a = draw();
  Random::InitState(42);
  EXPECT_EQ(draw(), a);
  Random::InitState(43);
  EXPECT_NE(draw(), a);
  {
    // The generator is by now 50 draws past seed 43, so matching a means the constructor itself
    // reseeded it.
    Engine e(EngineConfig{.seed = 42});
    EXPECT_EQ(Random::seed(), 42u);
    EXPECT_EQ(draw(), a);
  }
}
