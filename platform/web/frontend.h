#pragma once
// The browser front-end: the game on a full-page <canvas id="canvas"> with a WebGL2 context, drawn
// by the desktop's painters (their GLSL turned into GLSL ES by desktop::BuildProgram), its sound
// through the desktop mixer on the page's Web Audio output, and the page's events turned into the
// engine's input:
//   - touches (the first finger steers; a second one counts as the second touch) and the left
//     mouse button -> tv::Input pointer events, mapped through the letterbox; the page neither
//     scrolls nor zooms while playing (the events are taken, and the page's CSS forbids both);
//   - Escape and the browser's back button -> tv::KeyCode::Escape (the page keeps one history
//     entry of its own, so back never leaves it);
//   - the page gaining / losing focus -> Engine::SetApplicationFocus;
//   - the tab hidden -> the application pause (the host's home button), one step to deliver it,
//     the sound suspended; nothing steps until the tab shows again.
//
// The logical screen is portrait: 540 pixels wide and as tall as the page's shape asks, between
// 960 and kMaxLogicalHeight, so a phone's viewport is filled; a wider page is letterboxed. Drawing
// follows the device pixel ratio: the canvas holds CSS size times the ratio in pixels, re-read on
// every pass (a resize, a rotation, a zoom).
//
// The loop runs on the browser's animation frames: fixed simulation steps (the engine's fixed
// delta) paced to real time, at most kMaxCatchUp after a stall; the picture is drawn in the render
// phase of the last step of a pass.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/font_atlas.h"
#include "platform/desktop/letterbox.h"
#include "platform/desktop/mixer.h"
#include "platform/desktop/overlay.h"
#include "platform/desktop/painter2d.h"
#include "platform/desktop/renderer3d.h"
#include "platform/desktop/scene_painter.h"
#include "platform/engine/engine.h"
#include "platform/engine/event.h"
#include "platform/ui/ui.h"

struct EmscriptenTouchEvent;
struct EmscriptenMouseEvent;
struct EmscriptenKeyboardEvent;

namespace web {

struct FrontendOptions {
  int logicalWidth = 540;
  int minLogicalHeight = 960;
  bool audio = true;
  // Anti-aliasing: -1 lets the page decide (on, except on a software rasteriser), 0 off, 1 on.
  int antialias = -1;
  // One step and one picture per animation frame, however long it takes (measuring the frame rate
  // with the browser's frame limit off) instead of pacing the steps to real time.
  bool unpaced = false;
};

struct FrameStats {
  uint64_t frames = 0;     // engine steps
  uint64_t presented = 0;  // pictures drawn
  uint64_t passes = 0;     // animation frames the loop ran
  double firstFrameMs = 0;  // page clock (ms since the navigation started) when the first picture was drawn
  double drawMs = 0;        // time spent stepping and drawing, summed
  double renderMs = 0;      // of which drawing (the GL calls of the render phase)
  desktop::SceneStats scene;
  size_t instances = 0, drawCalls = 0;
};

class Frontend {
 public:
  static constexpr int kMaxCatchUp = 4;
  static constexpr int kMaxLogicalHeight = 1280;

  // Opens the WebGL2 context on #canvas; throws std::runtime_error when the browser has none.
  Frontend(tv::Engine& engine, FrontendOptions options);
  ~Frontend();
  Frontend(const Frontend&) = delete;
  Frontend& operator=(const Frontend&) = delete;

  // One pass of the loop at page time `nowMs`. Returns false once the game quit.
  bool RunOnce(double nowMs);
  // Runs the loop on the browser's animation frames; `afterPass` runs after each pass. Returns at
  // once; the loop stops when the game quits.
  void Start(std::function<void()> afterPass);

  int ShowOverlay(desktop::Overlay o) { return overlays_.Show(std::move(o)); }
  bool CloseOverlay(int id) { return overlays_.Close(id); }
  void ShowToast(std::string text, float seconds = 2.5f) { overlays_.ShowToast(std::move(text), seconds); }
  desktop::OverlayStack& overlays() { return overlays_; }

  const desktop::Letterbox& letterbox() const { return box_; }
  double devicePixelRatio() const { return dpr_; }
  int logicalWidth() const { return box_.logicalWidth; }
  int logicalHeight() const { return box_.logicalHeight; }
  bool hidden() const { return hidden_; }
  bool antialiased() const { return antialias_; }
  const std::string& renderer() const { return renderer_; }
  desktop::Mixer& mixer() { return *mixer_; }
  const FrameStats& stats() const { return stats_; }
  void ResetStats();

  tv::Event<> onHidden;
  tv::Event<> onShown;

  // CSS pixels of the page (origin top-left) to logical screen pixels (origin bottom-left).
  tv::Vec2 PageToLogical(float cssX, float cssY) const;

  // Event entry points (called by the page's callbacks; public for them only).
  bool OnTouch(int type, const EmscriptenTouchEvent& e);
  bool OnMouse(int type, const EmscriptenMouseEvent& e);
  bool OnKey(int type, const EmscriptenKeyboardEvent& e);
  void OnVisibility(bool hidden);
  void OnFocus(bool focused);

 private:
  void RefreshSize();
  void Render();
  void Step(bool draw);
  void Pointer(int kind, tv::Vec2 logical, bool touch);

  tv::Engine& engine_;
  FrontendOptions options_;
  intptr_t context_ = 0;
  std::string renderer_;
  bool antialias_ = false;
  desktop::Letterbox box_;
  double dpr_ = 1;
  double cssWidth_ = 0, cssHeight_ = 0;
  std::unique_ptr<desktop::FontAtlas> font_;
  std::unique_ptr<desktop::Painter2D> painter_;
  std::unique_ptr<desktop::Renderer3D> scene3d_;
  std::unique_ptr<desktop::ScenePainter> scene_;
  std::unique_ptr<desktop::Mixer> mixer_;
  desktop::OverlayStack overlays_;
  std::vector<tv::UIDrawItem> uiItems_;
  FrameStats stats_;
  std::function<void()> afterPass_;
  std::function<void()> previousRender_;
  bool drawThisStep_ = false;
  bool hidden_ = false;
  bool pauseDelivered_ = false;
  bool mouseDown_ = false;
  long primaryTouch_ = -1, secondTouch_ = -1;
  double accumulator_ = 0;
  double lastMs_ = -1;
};

}  // namespace web
