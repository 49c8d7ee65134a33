/*
 * Paints a frame from back to front: the whole drawable is cleared, then viewport and scissor
 * shrink to the letterbox for the scene, the UI and the overlays. The UI list is collected before
 * the scene is drawn, because HidesScreen reads it to decide whether the scene can be skipped.
 */
#include "platform/desktop/frame_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/desktop/gl_api.h"
#include "platform/desktop/ui_painter.h"
#include "platform/engine/time.h"

namespace desktop {

bool HidesScreen(const tv::UIDrawItem& it, int lw, int lh) {
  // What PaintUI draws as one opaque rectangle: an image without a sprite, not filled, not held or
  // pressed (those shrink), straight.
  if (it.kind != tv::Graphic::Kind::Image || !it.sprite.empty() || it.imageType == tv::Image::Type::Filled) return false;
  if (it.held || it.pressed || it.color.w < 1.0f) return false;
  const tv::Vec2* c = it.corners;
  // Edge 0 to 3 must be level and edge 0 to 1 upright, within 0.01: a tilted panel's bounds could
  // cover the screen while its corners leave gaps.
  if (std::abs(c[3].y - c[0].y) > 0.01f || std::abs(c[1].x - c[0].x) > 0.01f) return false;
  const tv::Vec2 lo = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
  const tv::Vec2 hi = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
  return lo.x <= 0 && lo.y <= 0 && hi.x >= float(lw) && hi.y >= float(lh);
}

FrameCounts PaintFrame(tv::Engine& engine, const Letterbox& b, int lw, int lh, FramePainters& with) {
  // glClear obeys the scissor box, so a test still enabled here could leave the bars uncleared.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, b.drawableWidth, b.drawableHeight);
  glClearColor(0.05f, 0.06f, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(b.x, b.y, b.width, b.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(b.x, b.y, b.width, b.height);

  with.uiItems.clear();
  if (engine.FindModule<tv::UIModule>()) tv::UI::CollectDrawList(with.uiItems);
  FrameCounts counts;
  const bool hidden = std::any_of(with.uiItems.begin(), with.uiItems.end(),
                                  [&](const tv::UIDrawItem& it) { return HidesScreen(it, lw, lh); });
  // When the scene is skipped, instances and drawCalls stay 0.
  if (!hidden) {
    counts.scene = with.scene.Draw(lw, lh, float(tv::Time::time()));
    counts.instances = with.renderer.instanceCount();
    counts.drawCalls = with.renderer.drawCalls();
  }
  with.painter.BeginScreen(lw, lh);
  PaintUI(with.painter, with.uiItems);
  with.overlays.Draw(with.painter, lw, lh);
  with.painter.Flush();
  glDisable(GL_SCISSOR_TEST);
  return counts;
}

}  // namespace desktop
