#pragma once
// Small display helpers shared by the screens.

#include <string>

namespace Corvane {

class Utils {
 public:
  Utils() = delete;

  // Coin amounts for labels: up to 999 as plain digits (a minus sign kept), from 1000 the
  // thousands, a space and the last three digits ("12 345", "1 005"). Amounts of a million and more
  // keep grouping every three digits ("1 234 567") rather than showing nothing.
  static std::string FormatAmountString(int amount);
};

}  // namespace Corvane
