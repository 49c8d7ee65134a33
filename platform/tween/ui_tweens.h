#pragma once
// Tweens of UI values: canvas-group alpha, graphic (image, raw image, text) alpha and colour, image
// fill amount. Header-only, so the tween library itself does not depend on the UI library: include
// it where both are linked (the game). Each tween takes the UI component as its target, so it dies
// silently with it. Values are read when the tween starts, like every tween.

#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace tv {

inline Tween DOFade(CanvasGroup* group, float endAlpha, float duration) {
  Ref<CanvasGroup> ref(group);
  Tween t = DOTo([ref] { return ref ? float(ref->alpha) : 0.0f; },
                 [ref](float a) {
                   if (CanvasGroup* g = ref.get()) g->alpha = a;
                 },
                 endAlpha, duration);
  t.SetTarget(group);
  return t;
}

inline Tween DOFade(Graphic* graphic, float endAlpha, float duration) {
  Ref<Graphic> ref(graphic);
  Tween t = DOTo([ref] { return ref ? ref->alpha() : 0.0f; },
                 [ref](float a) {
                   if (Graphic* g = ref.get()) g->SetAlpha(a);
                 },
                 endAlpha, duration);
  t.SetTarget(graphic);
  return t;
}

inline Tween DOColor(Graphic* graphic, Color endColor, float duration) {
  Ref<Graphic> ref(graphic);
  Tween t = DOTo([ref] { return ref ? ref->color : Colors::Clear; },
                 [ref](Color c) {
                   if (Graphic* g = ref.get()) g->color = c;
                 },
                 endColor, duration);
  t.SetTarget(graphic);
  return t;
}

inline Tween DOFillAmount(Image* image, float endFill, float duration) {
  Ref<Image> ref(image);
  Tween t = DOTo([ref] { return ref ? float(ref->fillAmount) : 0.0f; },
                 [ref](float f) {
                   if (Image* i = ref.get()) i->fillAmount = f;
                 },
                 endFill, duration);
  t.SetTarget(image);
  return t;
}

}  // namespace tv
