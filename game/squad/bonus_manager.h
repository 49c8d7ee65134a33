#pragma once
// Door bonuses: the Bonus record a door carries, the random tables doors draw from, and the
// arithmetic that turns a bonus and the current runner count into runners to add or remove.

#include <array>
#include <span>
#include <string>
#include <utility>

struct Bonus;

class BonusManager {
 public:
  enum class BonusType : int { Add = 0, Multiply = 1, Minus = 2 };

  // Values doors draw from. Steps of 5 up to 70, then steps of 10.
  static const std::array<int, 16> addValues;
  static const std::array<int, 3> multiplyValues;
  static const std::array<int, 16> minusValues;

  // One of the three types, uniformly.
  static BonusType GetRandomBonusType();
  // A random type with a random value from that type's table.
  static Bonus GetRandomBonus();
  // Add: value; Multiply: current x value; Minus: current - value; any other type: 0.
  static int GetRunnersAmountToAdd(int currentRunnersAmount, const Bonus& bonus);
  // (true, value) for a Minus bonus, (false, 0) otherwise.
  static std::pair<bool, int> GetRunnersAmount(int currentRunnersAmount, const Bonus& bonus);
  // "+10", "x3", "-25"; a type outside the three shows the bare number.
  static std::string GetBonusString(const Bonus& bonus);
};

// A door's effect, copied by value.
struct Bonus {
  BonusManager::BonusType bonusType = BonusManager::BonusType::Add;
  int value = 0;

  Bonus() = default;
  Bonus(BonusManager::BonusType type, int v) : bonusType(type), value(v) {}
  BonusManager::BonusType GetBonusType() const { return bonusType; }
  int GetValue() const { return value; }
  bool operator==(const Bonus&) const = default;
};
