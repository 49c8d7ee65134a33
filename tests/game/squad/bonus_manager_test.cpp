/*
 * Pins down how a squad bonus becomes a runner count change and a door label, and which bonuses
 * can be drawn. The arithmetic cases run each bonus through the add, subtract and label functions
 * together, so the three must agree on its type. The table tests fix the exact values, then check
 * random draws against those same tables.
 */
#include "game/squad/bonus_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/engine/random.h"

using BT = BonusManager::BonusType;

namespace {

struct ArithmeticCase {
  Bonus bonus;
  int current;
  int toAdd;
  bool isMinus;
  // A positive amount, 0 unless isMinus is set. It is not capped at the squad size: a 25 door on
  // 10 runners still gives 25.
  int toSubtract;
  const char* label;
};

class BonusArithmetic : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(BonusArithmetic, AddSubtractAndLabel) {
  const ArithmeticCase& c = GetParam();
  EXPECT_EQ(BonusManager::GetRunnersAmountToAdd(c.current, c.bonus), c.toAdd);
  auto [isMinus, amount] = BonusManager::GetRunnersAmount(c.current, c.bonus);
  EXPECT_EQ(isMinus, c.isMinus);
  EXPECT_EQ(amount, c.toSubtract);
  EXPECT_EQ(BonusManager::GetBonusString(c.bonus), c.label);
}

INSTANTIATE_TEST_SUITE_P(
    Doors, BonusArithmetic,
    ::testing::Values(
        // "x2" on 10 adds 20, so the squad becomes 30.
        ArithmeticCase{{BT::Multiply, 2}, 10, 20, false, 0, "x2"},
        ArithmeticCase{{BT::Multiply, 4}, 7, 28, false, 0, "x4"},
        ArithmeticCase{{BT::Add, 15}, 3, 15, false, 0, "+15"},
        ArithmeticCase{{BT::Add, 100}, 0, 100, false, 0, "+100"},
        // The add result of a minus door is negative but never used: the subtraction flag wins.
        ArithmeticCase{{BT::Minus, 25}, 10, -15, true, 25, "-25"},
        // A type outside the three: nothing to add, not a subtraction, bare number.
        ArithmeticCase{{static_cast<BT>(7), 12}, 10, 0, false, 0, "12"}));

TEST(BonusTables, ValuesAndSteps) {
  // Steps of 5 from 10 to 70, then steps of 10 up to 100.
  const std::array<int, 16> expected = {10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 80, 90, 100};
  EXPECT_EQ(BonusManager::addValues, expected);
  EXPECT_EQ(BonusManager::minusValues, expected);
  EXPECT_EQ(BonusManager::multiplyValues, (std::array<int, 3>{2, 3, 4}));
}

TEST(BonusTables, RandomBonusesComeFromTheTablesAndCoverThem) {
  // The fixed seed makes the draws repeatable, so the coverage check at the end cannot pass on one
  // run and fail on the next.
  tv::Random::InitState(42);
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < 5000; ++i) {
    Bonus b = BonusManager::GetRandomBonus();
    // The type is part of the key because Add and Minus share their values; by value alone only 19
    // entries could appear.
    seen.insert({int(b.bonusType), b.value});
    switch (b.bonusType) {
      case BT::Add:
        EXPECT_NE(std::find(BonusManager::addValues.begin(), BonusManager::addValues.end(), b.value),
                  BonusManager::addValues.end());
        break;
      case BT::Multiply:
        EXPECT_GE(b.value, 2);
        EXPECT_LE(b.value, 4);
        break;
      case BT::Minus:
        EXPECT_NE(std::find(BonusManager::minusValues.begin(), BonusManager::minusValues.end(), b.value),
                  BonusManager::minusValues.end());
        break;
      default: ADD_FAILURE() << "type " << int(b.bonusType);
    }
  }
  // Every (type, value) pair can come out: 16 + 3 + 16.
  EXPECT_EQ(seen.size(), 35u);
}

}  // namespace
