#pragma once
// Paints the UI model's draw list (tv::UI::CollectDrawList) in screen pixels: images with their
// named sprite, colour and fill, raw images, texts from the font atlas with alignment and outline.
// A control held under the pointer draws a little smaller and darker, so a press is felt.

#include <vector>

#include "platform/desktop/painter2d.h"
#include "platform/ui/ui.h"

namespace desktop {

void PaintUI(Painter2D& p, const std::vector<tv::UIDrawItem>& items);

}  // namespace desktop
