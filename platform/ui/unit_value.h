#pragma once
// A float held in 0..1: assignments clamp, reads convert to float. Used for fill amounts and alphas,
// so `image->fillAmount = timeLeft / duration` can never leave the range.

#include <algorithm>

namespace tv {

class Unit01 {
 public:
  constexpr Unit01() = default;
  constexpr Unit01(float v) : v_(Clamp(v)) {}
  constexpr Unit01& operator=(float v) {
    v_ = Clamp(v);
    return *this;
  }
  constexpr Unit01& operator+=(float d) { return *this = v_ + d; }
  constexpr Unit01& operator-=(float d) { return *this = v_ - d; }
  constexpr operator float() const { return v_; }
  constexpr float value() const { return v_; }

 private:
  // NaN becomes 0, so a bad division can never poison a fill or an alpha.
  static constexpr float Clamp(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }
  float v_ = 0;
};

}  // namespace tv
