#pragma once
// One picture of the game, as the desktop window and the browser page both draw it: the whole
// drawable cleared, then the 3D scene, the UI and the overlays inside the letterbox. The 3D scene
// is not drawn while a plain opaque UI panel covers the whole screen (the start-up screen): not a
// pixel of it would show, and a software rasteriser would pay for every one.

#include <cstddef>
#include <vector>

#include "platform/desktop/letterbox.h"
#include "platform/desktop/overlay.h"
#include "platform/desktop/painter2d.h"
#include "platform/desktop/renderer3d.h"
#include "platform/desktop/scene_painter.h"
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

namespace desktop {

struct FrameCounts {
  SceneStats scene;
  size_t instances = 0, drawCalls = 0;
};

struct FramePainters {
  ScenePainter& scene;
  Renderer3D& renderer;
  Painter2D& painter;
  OverlayStack& overlays;
  std::vector<tv::UIDrawItem>& uiItems;  // reused from frame to frame
};

// True when `item` is drawn as a plain, fully opaque rectangle over the whole lw × lh screen.
bool HidesScreen(const tv::UIDrawItem& item, int lw, int lh);

// Draws one frame at the logical size lw × lh; leaves the scissor test off.
FrameCounts PaintFrame(tv::Engine& engine, const Letterbox& box, int lw, int lh, FramePainters& with);

}  // namespace desktop
