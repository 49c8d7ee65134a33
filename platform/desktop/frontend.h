#pragma once
// The desktop front-end as one object: the window, the 3D and UI drawing, the mixer, overlays and
// toasts, around an engine that the caller owns and fills with a scene.
//
// The loop: fixed simulation steps (the engine's fixed delta) paced to Time::targetFrameRate in
// real time, catching up at most kMaxCatchUp steps after a stall; the picture is drawn in the
// engine's render phase of the last step of each loop pass, then shown. Window focus goes to the
// engine's focus event (the game pauses its time there). Minimising pauses the application: one more
// step delivers the pause to the game, then the game does not step (nor draw) until it is restored;
// the minimised loop waits on the window's events, so a restore is seen at once. A window restored,
// shown or exposed shows the current picture in the pass that learns of it, whether or not a step
// is due (the window system keeps no picture of a minimised window). A control that takes a tap
// ticks in the mixer, unless the game answers tv::TapSoundWanted with its sounds off.

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/font_atlas.h"
#include "platform/desktop/mixer.h"
#include "platform/desktop/multisample_target.h"
#include "platform/desktop/overlay.h"
#include "platform/desktop/painter2d.h"
#include "platform/desktop/renderer3d.h"
#include "platform/desktop/rumble.h"
#include "platform/desktop/scene_painter.h"
#include "platform/desktop/window.h"
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

namespace desktop {

struct FrontendOptions {
  WindowOptions window;
  bool audio = true;
  // Step and draw as fast as possible (screenshots, benchmarks) instead of pacing to real time.
  bool unpaced = false;
};

// Milliseconds the front-end's start took, step by step.
struct StartupTimes {
  double video = 0;     // SDL's video start
  double window = 0;    // the window, which loads the GL driver
  double context = 0;   // the GL context
  double font = 0;      // waiting for the font atlas (baked while the window opens)
  double painters = 0;  // shaders, meshes and the atlas's texture
  double devices = 0;   // sound and game controllers
};

struct FrameStats {
  StartupTimes startup;
  uint64_t frames = 0;
  uint64_t presented = 0;  // pictures shown (buffer swaps)
  double seconds = 0;
  SceneStats scene;
  size_t instances = 0, drawCalls = 0;
  double fps() const { return seconds > 0 ? double(frames) / seconds : 0; }
};

class Frontend {
 public:
  static constexpr int kMaxCatchUp = 4;
  // On a software rasteriser the 3D scene is handed to the driver's threads in pieces of about this
  // many triangles (Renderer3D::handOverTriangles): a few hundred figures each.
  static constexpr int kSoftwareHandOverTriangles = 16000;

  // Opens the window; throws std::runtime_error when no display or no GL 3.3 is to be had.
  Frontend(tv::Engine& engine, FrontendOptions options);
  ~Frontend();

  // One pass of the loop: events, steps, drawing, presenting. Returns false once the window closed
  // or the game quit.
  bool RunOnce();
  // Runs until the window closes or the game quits; with frames > 0, stops after that many steps.
  void Run(int frames = 0);

  // Reads the last drawn picture (the whole drawable, top row first, RGB) and writes it as PNG.
  std::vector<uint8_t> ReadPixels(int& width, int& height);
  bool SaveScreenshot(const std::string& path);
  // Draws the current state now without stepping (for a screenshot of what is there).
  void Redraw();

  int ShowOverlay(Overlay o) { return overlays_.Show(std::move(o)); }
  bool CloseOverlay(int id) { return overlays_.Close(id); }
  void ShowToast(std::string text, float seconds = 2.5f) { overlays_.ShowToast(std::move(text), seconds); }
  OverlayStack& overlays() { return overlays_; }
  // Called with each picture just before it is shown (the drawn picture is still readable with
  // ReadPixels then): what the window shows, pass by pass, for tests.
  std::function<void()> beforePresent;

  Window& window() { return *window_; }
  Mixer& mixer() { return *mixer_; }
  FontAtlas& font() { return *font_; }
  Renderer3D& renderer() { return *renderer_; }
  const FrameStats& stats() const { return stats_; }
  void ResetStats() {
    const StartupTimes startup = stats_.startup;
    stats_ = {};
    stats_.startup = startup;
  }

 private:
  void Render();
  void Step(bool draw);
  // Ticks for the taps the controls took since the last look (see tv::Selectable::TapsTaken).
  void AnswerTaps();

  tv::Engine& engine_;
  FrontendOptions options_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<MultisampleTarget> msaa_;  // when the frame is anti-aliased
  std::unique_ptr<FontAtlas> font_;
  std::unique_ptr<Painter2D> painter_;
  std::unique_ptr<Renderer3D> renderer_;
  std::unique_ptr<ScenePainter> scene_;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<Rumble> rumble_;  // haptic pops on a game controller
  OverlayStack overlays_;
  std::vector<tv::UIDrawItem> uiItems_;
  FrameStats stats_;
  bool drawThisStep_ = false;
  bool drewSinceSwap_ = false;
  bool pauseDelivered_ = false;
  double accumulator_ = 0;
  uint64_t lastCounter_ = 0;
  uint64_t tapsHeard_ = 0;
  std::function<void()> previousRender_;
};

}  // namespace desktop
