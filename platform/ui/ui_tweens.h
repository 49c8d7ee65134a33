#pragma once
// Tweens of UI properties, built on DOTo with the component as the tween's target: destroying the
// component's object kills its tweens silently, and DOKill(component) stops them.
//
// A null component is a caller's mistake: it is logged and an inert tween is returned, so the
// chained setters (SetEase, OnComplete, …) are harmless and nothing runs.

#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace tv {

// Alpha of a canvas group, 0..1.
Tween DOFade(CanvasGroup* group, float endAlpha, float duration);
// Alpha of a graphic's colour (Image, RawImage, Text), 0..1; the colour itself is kept.
Tween DOFade(Graphic* graphic, float endAlpha, float duration);
Tween DOColor(Graphic* graphic, Color endColor, float duration);
// Fill amount of an image, 0..1.
Tween DOFillAmount(Image* image, float endFill, float duration);
Tween DOAnchorPos(RectTransform* rect, Vec2 endPosition, float duration);
Tween DOAnchorPosX(RectTransform* rect, float endX, float duration);
Tween DOAnchorPosY(RectTransform* rect, float endY, float duration);
Tween DOSizeDelta(RectTransform* rect, Vec2 endSize, float duration);

}  // namespace tv
