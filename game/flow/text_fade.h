#pragma once
// Fading a label's alpha, as the end screens' delayed buttons do. The tween is bound to the label,
// so it stops if the label goes.

#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"

namespace Corvane {

inline tv::Tween FadeText(tv::Text* text, float alpha, float duration) {
  tv::Ref<tv::Text> ref(text);
  return tv::DOTo(
             [ref] { return ref ? ref->alpha() : 0.0f; },
             [ref](float a) {
               if (tv::Text* t = ref.get()) t->SetAlpha(a);
             },
             alpha, duration)
      .SetTarget(text);
}

}  // namespace Corvane
