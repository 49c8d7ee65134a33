#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context, resizable, letterboxed to the game's
// portrait logical screen (tv::Screen). PumpEvents turns SDL events into the engine's input:
//   - left mouse and touches -> tv::Input pointer events, mapped through the letterbox (SDL's
//     synthetic mouse events for touches are dropped, so a tap counts once);
//   - Escape and the Android back button -> tv::KeyCode::Escape;
//   - focus gained / lost -> Engine::SetApplicationFocus (the game pauses its time on that event);
//   - minimise -> minimised() and onMinimised (the host's home button) and the engine's application
//     pause; restoring lifts both;
//   - a window shown, restored, exposed or resized again -> TakeRepaint(): its picture has to be
//     drawn anew (the window system kept none of it).

#include <functional>
#include <string>

#include "platform/desktop/letterbox.h"
#include "platform/engine/engine.h"
#include "platform/engine/event.h"

struct SDL_Window;
union SDL_Event;

namespace desktop {

struct WindowOptions {
  std::string title = "Tarnvale";
  int width = 540, height = 960;
  // The logical screen the game lays out on (tv::Screen), letterboxed into the window; 0: the
  // window's own size. A screen larger than the window is drawn smaller, the game unchanged.
  int screenWidth = 0, screenHeight = 0;
  bool fullscreen = false;
  bool hidden = false;  // tests
  bool vsync = false;   // the front-end paces frames itself
  // Anti-aliasing samples (at most what the driver offers); none on a software rasteriser
  // (llvmpipe), where 4 samples halve the frame rate, unless multisampleInSoftware is set. The
  // window itself is single-sampled: the frame is drawn into a multisampled off-screen target and
  // resolved into it (see offscreenSamples()).
  int multisample = 4;
  bool multisampleInSoftware = false;
};

class Window {
 public:
  // Opens the window and its GL context; throws std::runtime_error when SDL or GL refuse.
  explicit Window(WindowOptions options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles every pending SDL event. Returns false once the window was asked to close.
  bool PumpEvents(tv::Engine& engine);
  void HandleEvent(const SDL_Event& e, tv::Engine& engine);
  void SwapBuffers();

  // Letterbox for the current drawable size (re-read on every resize).
  const Letterbox& letterbox() const { return box_; }
  int logicalWidth() const { return box_.logicalWidth; }
  int logicalHeight() const { return box_.logicalHeight; }
  SDL_Window* sdlWindow() const { return window_; }
  uint32_t windowId() const;

  bool minimised() const { return minimised_; }
  // True once after the window needs its picture drawn again.
  bool TakeRepaint() {
    const bool r = repaint_;
    repaint_ = false;
    return r;
  }
  // Waits up to `ms` for an event to arrive (leaving it queued); true when one is there.
  bool WaitForEvent(int ms);
  int multisampleSamples() const { return samples_; }
  // True when the samples are to come from an off-screen target rather than the window's own
  // buffer (always, on the desktop).
  bool offscreenSamples() const { return offscreenSamples_; }
  // How long opening took, in milliseconds: SDL's video start, the window (which loads the GL
  // driver), the GL context.
  struct OpenTimes {
    double video = 0, window = 0, context = 0;
  };
  const OpenTimes& openTimes() const { return openTimes_; }
  bool softwareRenderer() const { return software_; }
  bool closeRequested() const { return closeRequested_; }
  tv::Event<> onMinimised;
  tv::Event<> onRestored;
  // Pointer events in logical pixels, before the game sees them. Return true to swallow one (kind:
  // 0 down, 1 move, 2 up).
  std::function<bool(int kind, tv::Vec2 logical)> pointerInterceptor;

  // Window pixels (origin top-left) to logical screen pixels (origin bottom-left).
  tv::Vec2 WindowToLogical(float x, float y) const;

 private:
  void RefreshLetterbox();
  void Pointer(int kind, tv::Vec2 logical, bool touch);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  Letterbox box_;
  OpenTimes openTimes_;
  int samples_ = 0;
  bool offscreenSamples_ = false;
  bool software_ = false;
  bool minimised_ = false;
  bool repaint_ = false;
  bool closeRequested_ = false;
  bool mouseDown_ = false;
  long long primaryFinger_ = -1;
};

}  // namespace desktop
