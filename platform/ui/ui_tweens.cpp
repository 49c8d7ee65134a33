/*
 * Builds tweens for UI properties by giving DOTo a getter, a setter, an end value and a duration,
 * after a null check on the component. The lambdas hold the raw component pointer, so the
 * SetTarget binding is what ties the tween's life to the component; a new tween here needs it too.
 */
#include "platform/ui/ui_tweens.h"

#include "platform/engine/log.h"

namespace tv {
namespace {

// Callers return a default Tween when this is false, before a lambda can capture the null pointer.
template <class T>
bool Check(const T* target, const char* what) {
  if (target) return true;
  Log::Error("UI: {} on a null target; nothing is tweened", what);
  return false;
}

// Alphas and fills stay in 0..1 even while an overshooting ease (OutBack, elastic) runs past them.
float Unit(float v) { return Clamp01(v); }

}  // namespace

Tween DOFade(CanvasGroup* group, float endAlpha, float duration) {
  if (!Check(group, "DOFade")) return {};
  // The end value is clamped before the tween is built, so a request for 1.5 aims at 1.
  return DOTo([group] { return float(group->alpha); }, [group](float a) { group->alpha = a; },
              Unit(endAlpha), duration)
      .SetTarget(group);
}

Tween DOFade(Graphic* graphic, float endAlpha, float duration) {
  if (!Check(graphic, "DOFade")) return {};
  return DOTo([graphic] { return graphic->color.w; }, [graphic](float a) { graphic->SetAlpha(a); },
              Unit(endAlpha), duration)
      .SetTarget(graphic);
}

Tween DOColor(Graphic* graphic, Color endColor, float duration) {
  if (!Check(graphic, "DOColor")) return {};
  // Alpha is part of the colour written here, so a DOFade running on the same graphic competes for
  // it. The end colour is not clamped.
  return DOTo([graphic] { return graphic->color; }, [graphic](Color c) { graphic->color = c; }, endColor,
              duration)
      .SetTarget(graphic);
}

Tween DOFillAmount(Image* image, float endFill, float duration) {
  if (!Check(image, "DOFillAmount")) return {};
  return DOTo([image] { return float(image->fillAmount); }, [image](float f) { image->fillAmount = f; },
              Unit(endFill), duration)
      .SetTarget(image);
}

Tween DOAnchorPos(RectTransform* rect, Vec2 endPosition, float duration) {
  if (!Check(rect, "DOAnchorPos")) return {};
  // The position travels as a Vec3 with z at 0, which the setter drops. Both axes are written, so
  // this overwrites a single-axis tween on the same rectangle.
  return DOTo([rect] { return Vec3(rect->anchoredPosition, 0); },
              [rect](Vec3 p) { rect->anchoredPosition = Vec2(p.x, p.y); }, Vec3(endPosition, 0), duration)
      .SetTarget(rect);
}

Tween DOAnchorPosX(RectTransform* rect, float endX, float duration) {
  if (!Check(rect, "DOAnchorPosX")) return {};
  // Only x is read and written, so it can run beside DOAnchorPosY with a different ease or
  // duration.
  return DOTo([rect] { return rect->anchoredPosition.x; }, [rect](float x) { rect->anchoredPosition.x = x; },
              endX, duration)
      .SetTarget(rect);
}

Tween DOAnchorPosY(RectTransform* rect, float endY, float duration) {
  if (!Check(rect, "DOAnchorPosY")) return {};
  return DOTo([rect] { return rect->anchoredPosition.y; }, [rect](float y) { rect->anchoredPosition.y = y; },
              endY, duration)
      .SetTarget(rect);
}

Tween DOSizeDelta(RectTransform* rect, Vec2 endSize, float duration) {
  if (!Check(rect, "DOSizeDelta")) return {};
  return DOTo([rect] { return Vec3(rect->sizeDelta, 0); }, [rect](Vec3 s) { rect->sizeDelta = Vec2(s.x, s.y); },
              Vec3(endSize, 0), duration)
      .SetTarget(rect);
}

}  // namespace tv
