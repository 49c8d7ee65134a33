/*
 * Draws door bonuses from fixed tables and turns them into runner numbers and label text. It keeps
 * no state besides the constant tables, so results depend only on the arguments and the random
 * generator.
 */
#include "game/squad/bonus_manager.h"

#include "platform/engine/random.h"

const std::array<int, 16> BonusManager::addValues = {10, 15, 20, 25, 30, 35, 40, 45,
                                                     50, 55, 60, 65, 70, 80, 90, 100};
const std::array<int, 3> BonusManager::multiplyValues = {2, 3, 4};
const std::array<int, 16> BonusManager::minusValues = BonusManager::addValues;

BonusManager::BonusType BonusManager::GetRandomBonusType() {
  static constexpr BonusType kTypes[] = {BonusType::Add, BonusType::Multiply, BonusType::Minus};
  // The upper bound has to be exclusive, as the valid indices are 0 to 2.
  return kTypes[tv::Random::Range(0, 3)];
}

Bonus BonusManager::GetRandomBonus() {
  BonusType type = GetRandomBonusType();
  std::span<const int> table;
  switch (type) {
    case BonusType::Add: table = addValues; break;
    case BonusType::Multiply: table = multiplyValues; break;
    case BonusType::Minus: table = minusValues; break;
  }
  // The type is drawn before the value; swapping the two draws would change what a seeded run
  // produces.
  return Bonus(type, table[size_t(tv::Random::Range(0, int(table.size())))]);
}

// The result is not clamped: with 20 runners, +10 gives 10, x3 gives 60 and -25 gives -5.
int BonusManager::GetRunnersAmountToAdd(int current, const Bonus& bonus) {
  switch (bonus.bonusType) {
    case BonusType::Add: return bonus.value;
    case BonusType::Multiply: return current * bonus.value;
    case BonusType::Minus: return current - bonus.value;
  }
  return 0;
}

std::pair<bool, int> BonusManager::GetRunnersAmount(int, const Bonus& bonus) {
  if (bonus.bonusType == BonusType::Minus) return {true, bonus.value};
  return {false, 0};
}

std::string BonusManager::GetBonusString(const Bonus& bonus) {
  const char* prefix = "";
  switch (bonus.bonusType) {
    case BonusType::Add: prefix = "+"; break;
    case BonusType::Multiply: prefix = "x"; break;
    case BonusType::Minus: prefix = "-"; break;
  }
  return prefix + std::to_string(bonus.value);
}
