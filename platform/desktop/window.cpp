/*
 * Opens one SDL window with a GL context and turns SDL's event queue into calls on the engine and
 * its input. The constructor does the set-up in a fixed order (hints, video, GL attributes,
 * window, context, letterbox) and throws if no context comes of it. After that PumpEvents empties
 * the queue through HandleEvent, which sends pointer events on through WindowToLogical and
 * Pointer. They share the letterbox box_: resizes refresh it and pointer mapping reads it.
 * Minimise, repaint and close are kept as flags for the caller to poll.
 */
#include "platform/desktop/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/desktop/gl_api.h"
#include "platform/desktop/sanitizer_support.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"

namespace desktop {

Window::Window(WindowOptions o) {
  // With SDL's copies switched on, one tap would arrive both as a finger and as a mouse press.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
  Clock::time_point t = Clock::now();
  // The game reads no typed text, yet opening X's input method parses the locale's whole compose
  // table (20-45 ms of the start with a UTF-8 locale). While the video starts, X is pointed at an
  // empty one, unless the person named a compose file of their own; the variable is gone again
  // right after, so a program the game starts (the browser, for a link) gets the person's setting.
  const bool emptyCompose = !std::getenv("XCOMPOSEFILE") && setenv("XCOMPOSEFILE", "/dev/null", 0) == 0;
  const int started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  // Comes before the failure check, so the variable is removed even when the video did not start.
  if (emptyCompose) unsetenv("XCOMPOSEFILE");
  if (started != 0) throw std::runtime_error(std::string("SDL: cannot start video: ") + SDL_GetError());
  openTimes_.video = since(t);
  // SDL reads these attributes while creating the window and context, so they must be set before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
  // Opened once, without samples: whether the renderer is a software one is only known once there is
  // a context, and a second window would cost a second round of the driver's set-up. Samples, where
  // wanted, come from an off-screen target the frame is drawn into (MultisampleTarget).
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  t = Clock::now();
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  openTimes_.window = since(t);
  t = Clock::now();
  if (window_) context_ = SDL_GL_CreateContext(window_);
  openTimes_.context = since(t);
  if (!context_) {
    // The destructor does not run when a constructor throws, so window and video are undone here.
    // The error text is copied first, because the clean-up calls could replace it.
    std::string err = SDL_GetError();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("SDL: cannot open a window with an OpenGL 3.3 core context: " + err);
  }
  const int wanted = std::max(0, o.multisample);
  {
    std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    software_ = renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
                renderer.find("swrast") != std::string::npos;
    if (wanted > 0 && (!software_ || o.multisampleInSoftware)) {
      GLint most = 0;
      glGetIntegerv(GL_MAX_SAMPLES, &most);
      // With 4 wanted and a driver limit of 8 this gives 4; with a limit of 1 it gives 1, which
      // the next line turns into 0.
      samples_ = std::min(wanted, int(most));
      if (samples_ < 2) samples_ = 0;
      offscreenSamples_ = samples_ > 0;
    }
  }
  KeepLoadedLibraries();
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
  // Set before RefreshLetterbox, which reads the logical size back out of box_. The fallback is
  // the requested window size, not a later resized one.
  box_.logicalWidth = o.screenWidth > 0 ? o.screenWidth : o.width;
  box_.logicalHeight = o.screenHeight > 0 ? o.screenHeight : o.height;
  RefreshLetterbox();
  tv::Screen::SetSize(box_.logicalWidth, box_.logicalHeight);
  tv::Log::Info("desktop: window {}x{} (drawable {}x{}, screen {}x{}, {} samples), GL {}, {}", o.width, o.height,
              box_.drawableWidth, box_.drawableHeight, box_.logicalWidth, box_.logicalHeight, samples_,
              reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

Window::~Window() {
  // The context goes before the window it was made for, and the video subsystem last.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

uint32_t Window::windowId() const { return SDL_GetWindowID(window_); }

void Window::RefreshLetterbox() {
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  box_ = Letterbox::Fit(box_.logicalWidth, box_.logicalHeight, dw, dh);
}

// SDL reports the pointer in window units, while the letterbox is measured in drawable pixels,
// which can be finer on a high-DPI display. With a window 540 wide and a drawable 1080 wide, rx is
// 2 and x = 100 becomes 200 before ToLogical. A window size of zero gives a factor of 1 instead of
// a division by zero.
tv::Vec2 Window::WindowToLogical(float x, float y) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  float rx = ww > 0 ? float(box_.drawableWidth) / float(ww) : 1.0f;
  float ry = wh > 0 ? float(box_.drawableHeight) / float(wh) : 1.0f;
  return box_.ToLogical({x * rx, y * ry});
}

// The interceptor is asked about each event separately. Swallowing a press does not swallow its
// moves or release, so it must return true for those too if the game is to see none of them.
void Window::Pointer(int kind, tv::Vec2 p, bool touch) {
  if (pointerInterceptor && pointerInterceptor(kind, p)) return;
  switch (kind) {
    case 0: tv::Input::QueuePointerDown(p, touch); break;
    case 1: tv::Input::QueuePointerMove(p); break;
    default: tv::Input::QueuePointerUp(p); break;
  }
}

bool Window::WaitForEvent(int ms) { return SDL_WaitEventTimeout(nullptr, ms) == 1; }

bool Window::PumpEvents(tv::Engine& engine) {
  // Everything queued, to the end. SDL_PollEvent stops at the marker its last pump left, so an event
  // queued behind that marker (a restore the minimised loop's wait saw arrive) would wait a pass.
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) HandleEvent(e, engine);
  // Nothing resets the flag, so later calls return false as well.
  return !closeRequested_;
}

void Window::HandleEvent(const SDL_Event& e, tv::Engine& engine) {
  switch (e.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != windowId()) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          RefreshLetterbox();
          repaint_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
          repaint_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // The engine only queues the change; components hear of it in the input phase of the
          // next Step.
          engine.SetApplicationFocus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          engine.SetApplicationFocus(false);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          // The flag makes a repeated minimise event harmless: pause and onMinimised happen once
          // until the window is restored.
          if (!minimised_) {
            minimised_ = true;
            engine.SetApplicationPause(true);
            onMinimised.Invoke();
          }
          break;
        // A minimised window may come back maximised, so either event lifts the pause.
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          if (minimised_) {
            minimised_ = false;
            engine.SetApplicationPause(false);
            onRestored.Invoke();
          }
          RefreshLetterbox();
          repaint_ = true;
          break;
        case SDL_WINDOWEVENT_CLOSE:
          closeRequested_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat is dropped, so a held key queues one press and one release.
      if (e.key.repeat) break;
      bool down = e.type == SDL_KEYDOWN;
      switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: tv::Input::QueueKey(tv::KeyCode::Escape, down); break;
        case SDLK_SPACE: tv::Input::QueueKey(tv::KeyCode::Space, down); break;
        case SDLK_RETURN: tv::Input::QueueKey(tv::KeyCode::Return, down); break;
        case SDLK_LEFT: tv::Input::QueueKey(tv::KeyCode::Left, down); break;
        case SDLK_RIGHT: tv::Input::QueueKey(tv::KeyCode::Right, down); break;
        case SDLK_UP: tv::Input::QueueKey(tv::KeyCode::Up, down); break;
        case SDLK_DOWN: tv::Input::QueueKey(tv::KeyCode::Down, down); break;
        case SDLK_HOME: tv::Input::QueueKey(tv::KeyCode::Home, down); break;
        default: break;
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = true;
      Pointer(0, WindowToLogical(float(e.button.x), float(e.button.y)), false);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = false;
      Pointer(2, WindowToLogical(float(e.button.x), float(e.button.y)), false);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      Pointer(1, WindowToLogical(float(e.motion.x), float(e.motion.y)), false);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Only the first finger steers; others count as touches through the engine's touch count.
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      // Finger positions come as fractions of the window, so they are scaled to window units
      // first: 0.5 across a window 540 wide is 270.
      tv::Vec2 p = WindowToLogical(e.tfinger.x * float(ww), e.tfinger.y * float(wh));
      long long id = (long long)e.tfinger.fingerId;
      if (e.type == SDL_FINGERDOWN) {
        // A primaryFinger_ of -1 means no finger steers. If finger 5 is down when finger 6 lands,
        // 6 is ignored, and it stays ignored after 5 lifts until it is pressed anew.
        if (primaryFinger_ >= 0) break;
        primaryFinger_ = id;
        Pointer(0, p, true);
      } else if (id == primaryFinger_) {
        if (e.type == SDL_FINGERUP) {
          primaryFinger_ = -1;
          Pointer(2, p, true);
        } else {
          Pointer(1, p, true);
        }
      }
      break;
    }
    default:
      break;
  }
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window_); }

}  // namespace desktop
