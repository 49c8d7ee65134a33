/*
 * Animates scale and canvas-group alpha from an age counted in unscaled time. ScreenFade and Pulse
 * restart that age in OnEnable and multiply a remembered rest scale, so frames do not compound.
 * Curtain runs once and then deactivates its object.
 */
#include "game/scene/ui_motion.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace scene {
namespace {

// Ease-out with a small overshoot (back), t in 0..1.
float OutBack(float t) {
  // Gives 0 at t = 0 and 1 at t = 1, with a peak of 1.08 at t = 0.6; popFrom 0.8 thus peaks at 0.8
  // + 0.2 * 1.08 = 1.016.
  const float c = 1.5f, u = t - 1;
  return 1 + (c + 1) * u * u * u + c * u * u;
}

}  // namespace

void ScreenFade::Awake() {
  // Taken once here, before Apply changes the scale; reading it at each showing could pick up a
  // half-grown one.
  restScale_ = transform()->localScale();
  if (fade && !GetComponent<tv::CanvasGroup>()) gameObject()->AddComponent<tv::CanvasGroup>();
}

void ScreenFade::OnEnable() {
  age_ = 0;
  Apply();
}

void ScreenFade::LateUpdate() {
  if (age_ >= seconds) return;
  age_ += tv::Time::unscaledDeltaTime();
  Apply();
}

void ScreenFade::Apply() {
  const float t = progress();
  if (fade)
    if (auto* g = GetComponent<tv::CanvasGroup>()) g->alpha = t * t * (3 - 2 * t);
  if (popFrom < 1) {
    const float s = popFrom + (1 - popFrom) * OutBack(t);
    transform()->SetLocalScale(restScale_ * s);
  }
}

void Pulse::OnEnable() {
  age_ = 0;
  restScale_ = transform()->localScale();
  resting_ = false;
}

void Pulse::OnDisable() {
  // Puts the rest scale back, or the next OnEnable would record a swollen one.
  if (!resting_) transform()->SetLocalScale(restScale_);
  resting_ = true;
}

void Pulse::LateUpdate() {
  age_ += tv::Time::unscaledDeltaTime();
  const float s = 1 + amount * std::sin(age_ / std::max(0.05f, period) * 6.2831853f);
  transform()->SetLocalScale(restScale_ * s);
}

void Curtain::LateUpdate() {
  age_ += tv::Time::unscaledDeltaTime();
  const float t = seconds > 0 ? std::min(1.0f, age_ / seconds) : 1.0f;
  if (auto* g = GetComponent<tv::CanvasGroup>()) g->alpha = 1 - t * t;
  if (t >= 1) gameObject()->SetActive(false);
}

}  // namespace scene
