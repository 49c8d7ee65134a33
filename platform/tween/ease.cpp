/*
 * Turns normalised time into eased progress and maps curve names to enum values and back, using
 * only constants and arguments. Ease clamps the time first and then picks the formula in one
 * switch, so the elastic, bounce and flash helpers receive times already inside 0..1. Early
 * returns at the end points keep float rounding from leaving a curve slightly off 0 or 1. Both
 * name lookups use one table indexed by the enum's numeric value, so the two orders must stay the
 * same.
 */
#include "platform/tween/ease.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tv {
namespace {

constexpr float kPiF = 3.14159265358979323846f;
constexpr float kHalfPi = kPiF * 0.5f;
constexpr float kTwoPi = kPiF * 2.0f;

float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Elastic spring: amplitude below 1 cannot reach the end, so it counts as 1.
struct Spring {
  float a, p, s;
};
Spring MakeSpring(const EaseParams& e) {
  // The period is a divisor below, so zero, negative and NaN periods fall back to 0.3.
  float p = e.period > 0 ? e.period : 0.3f;
  float a = e.amplitude;
  float s;
  if (a < 1) {
    a = 1;
    s = p / 4;
  } else {
    // The phase shift that makes a * sin(s * 2π / p) equal 1, which the curves need to meet their
    // end values. With a = 2 and p = 0.3, asin(0.5) is π/6 and s is 0.025. An amplitude of 0.5
    // would ask for asin(2), which is NaN, hence the other branch.
    s = p / kTwoPi * std::asin(1 / a);
  }
  return {a, p, s};
}

float InElastic(float t, const EaseParams& e) {
  // The exponential only shrinks to 1/1024 at time 0, so without this return the default spring
  // would start slightly off 0.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  Spring k = MakeSpring(e);
  t -= 1;
  return -(k.a * std::exp2(10 * t) * std::sin((t - k.s) * kTwoPi / k.p));
}

float OutElastic(float t, const EaseParams& e) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  Spring k = MakeSpring(e);
  return k.a * std::exp2(-10 * t) * std::sin((t - k.s) * kTwoPi / k.p) + 1;
}

float InOutElastic(float t, const EaseParams& e) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  if (t < 0.5f) return InElastic(t * 2, e) * 0.5f;
  return OutElastic(t * 2 - 1, e) * 0.5f + 0.5f;
}

float Flash(float t, int flashes, int shape) {
  int n = std::max(flashes, 1);
  float scaled = t * float(n);
  // The cap keeps t = 1 in the last step. With three flashes, t = 0.4 scales to 1.2: step 1, u =
  // 0.2, and because odd steps run downwards the unshaped result is 0.8.
  int step = std::min(int(scaled), n - 1);
  float u = std::clamp(scaled - float(step), 0.0f, 1.0f);
  switch (shape) {
    case 1: u = u * u; break;                          // each step accelerates
    case 2: u = 1 - (1 - u) * (1 - u); break;          // each step decelerates
    case 3: u = u < 0.5f ? 2 * u * u : 1 - 2 * (1 - u) * (1 - u); break;
    default: break;
  }
  return step % 2 == 0 ? u : 1 - u;
}

constexpr std::array<std::string_view, 35> kNames = {
    "Linear",    "InSine",     "OutSine",     "InOutSine",    "InQuad",     "OutQuad",
    "InOutQuad", "InCubic",    "OutCubic",    "InOutCubic",   "InQuart",    "OutQuart",
    "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",   "InExpo",     "OutExpo",
    "InOutExpo", "InCirc",     "OutCirc",     "InOutCirc",    "InElastic",  "OutElastic",
    "InOutElastic", "InBack",  "OutBack",     "InOutBack",    "InBounce",   "OutBounce",
    "InOutBounce", "Flash",    "InFlash",     "OutFlash",     "InOutFlash",
};
// Compares only the size: two swapped names still compile and would then be translated wrongly in
// both directions.
static_assert(kNames.size() == size_t(EaseType::InOutFlash) + 1);

}  // namespace

float Ease(EaseType type, float t) { return Ease(type, t, EaseParams{}); }

float Ease(EaseType type, float t, const EaseParams& p) {
  if (!(t > 0)) t = 0;  // NaN too
  if (t > 1) t = 1;
  const float s = p.overshoot;
  switch (type) {
    case EaseType::Linear: return t;
    case EaseType::InSine: return t >= 1 ? 1 : 1 - std::cos(t * kHalfPi);
    case EaseType::OutSine: return t >= 1 ? 1 : std::sin(t * kHalfPi);
    case EaseType::InOutSine: return t >= 1 ? 1 : -0.5f * (std::cos(kPiF * t) - 1);
    case EaseType::InQuad: return t * t;
    case EaseType::OutQuad: return t * (2 - t);
    case EaseType::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case EaseType::InCubic: return t * t * t;
    case EaseType::OutCubic: {
      float u = 1 - t;
      return 1 - u * u * u;
    }
    case EaseType::InOutCubic: {
      // Each half is a half-size copy of the cubic: (2t)^3 / 2 = 4t^3, which reaches 0.5 at the
      // midpoint, where the mirrored half takes over. The factors 8 and 16 below arise the same
      // way.
      if (t < 0.5f) return 4 * t * t * t;
      float u = 1 - t;
      return 1 - 4 * u * u * u;
    }
    case EaseType::InQuart: return t * t * t * t;
    case EaseType::OutQuart: {
      float u = 1 - t;
      return 1 - u * u * u * u;
    }
    case EaseType::InOutQuart: {
      if (t < 0.5f) return 8 * t * t * t * t;
      float u = 1 - t;
      return 1 - 8 * u * u * u * u;
    }
    case EaseType::InQuint: return t * t * t * t * t;
    case EaseType::OutQuint: {
      float u = 1 - t;
      return 1 - u * u * u * u * u;
    }
    case EaseType::InOutQuint: {
      if (t < 0.5f) return 16 * t * t * t * t * t;
      float u = 1 - t;
      return 1 - 16 * u * u * u * u * u;
    }
    case EaseType::InExpo: return t <= 0 ? 0 : t >= 1 ? 1 : std::exp2(10 * (t - 1));
    case EaseType::OutExpo: return t >= 1 ? 1 : t <= 0 ? 0 : 1 - std::exp2(-10 * t);
    case EaseType::InOutExpo:
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      return t < 0.5f ? 0.5f * std::exp2(20 * t - 10) : 1 - 0.5f * std::exp2(-20 * t + 10);
    case EaseType::InCirc: return 1 - std::sqrt(std::max(0.0f, 1 - t * t));
    case EaseType::OutCirc: {
      float u = t - 1;
      return std::sqrt(std::max(0.0f, 1 - u * u));
    }
    case EaseType::InOutCirc:
      if (t < 0.5f) return 0.5f * (1 - std::sqrt(std::max(0.0f, 1 - 4 * t * t)));
      return 0.5f * (std::sqrt(std::max(0.0f, 1 - (2 * t - 2) * (2 * t - 2))) + 1);
    case EaseType::InElastic: return InElastic(t, p);
    case EaseType::OutElastic: return OutElastic(t, p);
    case EaseType::InOutElastic: return InOutElastic(t, p);
    case EaseType::InBack: return t >= 1 ? 1 : t * t * ((s + 1) * t - s);
    case EaseType::OutBack: {
      if (t >= 1) return 1;
      float u = t - 1;
      return u * u * ((s + 1) * u + s) + 1;
    }
    case EaseType::InOutBack: {
      if (t >= 1) return 1;
      // Each half is scaled by 0.5, which would halve the overshoot too; the larger k brings it
      // back to about 10 % for the default.
      float k = s * 1.525f;
      float u = t * 2;
      if (u < 1) return 0.5f * (u * u * ((k + 1) * u - k));
      u -= 2;
      return 0.5f * (u * u * ((k + 1) * u + k) + 2);
    }
    case EaseType::InBounce: return 1 - OutBounce(1 - t);
    case EaseType::OutBounce: return t >= 1 ? 1 : OutBounce(t);
    case EaseType::InOutBounce:
      if (t >= 1) return 1;
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) * 0.5f : OutBounce(2 * t - 1) * 0.5f + 0.5f;
    case EaseType::Flash: return Flash(t, p.flashes, 0);
    case EaseType::InFlash: return Flash(t, p.flashes, 1);
    case EaseType::OutFlash: return Flash(t, p.flashes, 2);
    case EaseType::InOutFlash: return Flash(t, p.flashes, 3);
  }
  return t;
}

std::optional<EaseType> EaseTypeFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return EaseType(i);
  return std::nullopt;
}

std::string_view EaseTypeName(EaseType type) {
  size_t i = size_t(type);
  // A negative value converts to a huge size_t, so this one comparison covers both ends.
  return i < kNames.size() ? kNames[i] : std::string_view("Unknown");
}

}  // namespace tv
