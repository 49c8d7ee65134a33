/*
 * Checks the easing functions as pure maps from progress to eased value. One parameterized suite
 * runs over every ease type for the rules they share: exact ends, clamping, finite values and
 * names that convert back. A second compares single points with hand-computed values, and the
 * plain tests cover the parameters, elastic overshoot and name parsing. No state is shared, so the
 * tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/tween/ease.h"

using namespace tv;

namespace {

class EaseEndpoints : public ::testing::TestWithParam<int> {};

TEST_P(EaseEndpoints, StartAtZeroEndAtOneAndRoundTripTheirName) {
  EaseType type = EaseType(GetParam());
  // Compared exactly, not nearly, so that an eased value starts and ends precisely on its end
  // points.
  EXPECT_EQ(Ease(type, 0.0f), 0.0f) << EaseTypeName(type);
  EXPECT_EQ(Ease(type, 1.0f), 1.0f) << EaseTypeName(type);
  // Outside 0..1 is clamped to the ends.
  EXPECT_EQ(Ease(type, -0.5f), 0.0f) << EaseTypeName(type);
  EXPECT_EQ(Ease(type, 2.0f), 1.0f) << EaseTypeName(type);
  EXPECT_TRUE(std::isfinite(Ease(type, 0.37f))) << EaseTypeName(type);
  auto back = EaseTypeFromName(EaseTypeName(type));
  ASSERT_TRUE(back.has_value()) << EaseTypeName(type);
  EXPECT_EQ(*back, type);
}

// Range leaves out its upper bound, hence the + 1. This relies on the enum running from 0 without
// gaps and on InOutFlash being last: a type added after it would not be covered.
INSTANTIATE_TEST_SUITE_P(All, EaseEndpoints, ::testing::Range(0, int(EaseType::InOutFlash) + 1));

struct Mid {
  EaseType type;
  float t;
  float expected;
};

class EaseKnownValues : public ::testing::TestWithParam<Mid> {};

TEST_P(EaseKnownValues, MatchTheClassicCurves) {
  const Mid& m = GetParam();
  // The tolerance fits the table, whose irrational values are rounded to five decimals.
  EXPECT_NEAR(Ease(m.type, m.t), m.expected, 1e-4f) << EaseTypeName(m.type) << " at " << m.t;
}

INSTANTIATE_TEST_SUITE_P(
    Curves, EaseKnownValues,
    ::testing::Values(Mid{EaseType::Linear, 0.3f, 0.3f}, Mid{EaseType::InQuad, 0.5f, 0.25f},
                      Mid{EaseType::OutQuad, 0.5f, 0.75f}, Mid{EaseType::InOutQuad, 0.25f, 0.125f},
                      Mid{EaseType::InOutQuad, 0.75f, 0.875f}, Mid{EaseType::InCubic, 0.5f, 0.125f},
                      Mid{EaseType::OutCubic, 0.5f, 0.875f}, Mid{EaseType::InQuart, 0.5f, 0.0625f},
                      Mid{EaseType::InQuint, 0.5f, 0.03125f}, Mid{EaseType::InSine, 0.5f, 0.29289f},
                      Mid{EaseType::OutSine, 0.5f, 0.70711f}, Mid{EaseType::InOutSine, 0.5f, 0.5f},
                      Mid{EaseType::InExpo, 0.5f, 0.03125f}, Mid{EaseType::OutExpo, 0.5f, 0.96875f},
                      Mid{EaseType::InCirc, 0.5f, 0.13397f}, Mid{EaseType::OutBounce, 0.5f, 0.765625f},
                      Mid{EaseType::InBounce, 0.5f, 0.234375f}, Mid{EaseType::InOutBounce, 0.5f, 0.5f},
                      // Back dips below the start / overshoots the end.
                      Mid{EaseType::InBack, 0.5f, -0.0876975f}, Mid{EaseType::OutBack, 0.5f, 1.0876975f},
                      // Flash with its default three steps: up, down, up.
                      Mid{EaseType::Flash, 1.0f / 6, 0.5f}, Mid{EaseType::Flash, 1.0f / 3, 1.0f},
                      Mid{EaseType::Flash, 0.5f, 0.5f}, Mid{EaseType::Flash, 2.0f / 3, 0.0f},
                      Mid{EaseType::InFlash, 1.0f / 6, 0.25f}, Mid{EaseType::OutFlash, 1.0f / 6, 0.75f}));

TEST(Ease, ElasticOvershootsAndSettles) {
  float peak = 0;
  // Samples only the inside of the curve, since both ends are fixed at 0 and 1.
  for (int i = 1; i < 100; ++i) peak = std::max(peak, Ease(EaseType::OutElastic, i / 100.0f));
  EXPECT_GT(peak, 1.05f);
  EXPECT_NEAR(Ease(EaseType::OutElastic, 0.95f), 1.0f, 0.01f);
}

// Steps alternate up and down, so an even count ends at 0 and an odd one at 1. With two, the peak
// lies at 0.5.
TEST(Ease, FlashStepCountDecidesWhereItEnds) {
  EaseParams two;
  two.flashes = 2;
  EXPECT_EQ(Ease(EaseType::Flash, 1.0f, two), 0.0f);
  EXPECT_NEAR(Ease(EaseType::Flash, 0.5f, two), 1.0f, 1e-6f);
  EaseParams one;
  one.flashes = 0;  // counts as one: a plain ramp
  EXPECT_NEAR(Ease(EaseType::Flash, 0.4f, one), 0.4f, 1e-6f);
  EXPECT_EQ(Ease(EaseType::Flash, 1.0f, one), 1.0f);
}

TEST(Ease, BackOvershootIsAParameter) {
  EaseParams none;
  none.overshoot = 0;
  // Without overshoot the back formula t^2 * ((s + 1) * t - s) shrinks to t^3, and 0.5^3 = 0.125.
  EXPECT_NEAR(Ease(EaseType::InBack, 0.5f, none), 0.125f, 1e-6f);  // plain cubic
}

TEST(EaseNames, UnknownNamesAreRejected) {
  EXPECT_EQ(EaseTypeFromName("InQuad"), EaseType::InQuad);
  EXPECT_EQ(EaseTypeFromName("Flash"), EaseType::Flash);
  // Matching is exact: wrong case, inner or trailing spaces and partial names all give no value
  // instead of a near match.
  for (const char* bad : {"", "inquad", "In Quad", "InQuad ", "Quad", "OutInQuad"})
    EXPECT_FALSE(EaseTypeFromName(bad).has_value()) << '"' << bad << '"';
}

}  // namespace
