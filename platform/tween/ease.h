#pragma once
// Easing curves: pure functions from normalised time t in 0..1 to eased progress. Every curve gives
// exactly 0 at t = 0 and exactly 1 at t = 1, except the Flash family with an even flash count, which
// ends back at 0 (see EaseParams::flashes). Back and Elastic overshoot in between; values of t
// outside 0..1 are clamped.
//
// In*    starts slowly and speeds up, Out* starts fast and slows down, InOut* does both, changing at
// the midpoint. Sine, Quad, Cubic, Quart, Quint and Expo are the classic power-like curves; Circ
// follows a quarter circle; Back pulls back before going (In) or overshoots and settles (Out);
// Elastic springs around the end (Out) or the start (In); Bounce bounces on the end like a dropped
// ball (Out). Flash runs the value from 0 to 1 and back again `flashes` times in equal steps (so with
// the default three steps it goes up, down and up); InFlash makes each step accelerate, OutFlash
// decelerate, InOutFlash both.

#include <optional>
#include <string_view>

namespace tv {

enum class EaseType {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  Flash,
  InFlash,
  OutFlash,
  InOutFlash,
};

// The ease a tween gets when none is set.
inline constexpr EaseType kDefaultEase = EaseType::OutQuad;

// Shape parameters of the curves that have them; other curves ignore them.
struct EaseParams {
  // Back: how far the curve pulls back or overshoots (1.70158 gives about 10 %).
  float overshoot = 1.70158f;
  // Elastic: peak height of the spring (values below 1 count as 1) and its period as a fraction of
  // the duration.
  float amplitude = 1.0f;
  float period = 0.3f;
  // Flash: number of equal steps, alternating 0→1 and 1→0 (values below 1 count as 1). An odd count
  // ends at 1, an even count ends back at 0.
  int flashes = 3;
};

float Ease(EaseType type, float t);
float Ease(EaseType type, float t, const EaseParams& params);

// The enum from its exact name ("InQuad", "Flash", …) for data files; nullopt for anything else.
std::optional<EaseType> EaseTypeFromName(std::string_view name);
// The exact name of an ease ("OutBounce").
std::string_view EaseTypeName(EaseType type);

}  // namespace tv
