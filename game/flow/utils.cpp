#include "game/flow/utils.h"

namespace Corvane {

std::string Utils::FormatAmountString(int amount) {
  std::string digits = std::to_string(amount);
  if (amount <= 999) return digits;
  if (amount <= 999999) return std::to_string(amount / 1000) + " " + digits.substr(digits.size() - 3);
  // Past a million: group every three digits from the right.
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

}  // namespace Corvane
