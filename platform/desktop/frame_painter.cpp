#include "platform/desktop/frame_painter.h"

#include "platform/desktop/gl_api.h"
#include "platform/desktop/ui_painter.h"
#include "platform/engine/time.h"

namespace desktop {

FrameCounts PaintFrame(tv::Engine& engine, const Letterbox& b, int lw, int lh, FramePainters& with) {
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, b.drawableWidth, b.drawableHeight);
  glClearColor(0.05f, 0.06f, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(b.x, b.y, b.width, b.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(b.x, b.y, b.width, b.height);

  FrameCounts counts;
  counts.scene = with.scene.Draw(lw, lh, float(tv::Time::time()));
  counts.instances = with.renderer.instanceCount();
  counts.drawCalls = with.renderer.drawCalls();

  with.uiItems.clear();
  if (engine.FindModule<tv::UIModule>()) tv::UI::CollectDrawList(with.uiItems);
  with.painter.BeginScreen(lw, lh);
  PaintUI(with.painter, with.uiItems);
  with.overlays.Draw(with.painter, lw, lh);
  with.painter.Flush();
  glDisable(GL_SCISSOR_TEST);
  return counts;
}

}  // namespace desktop
