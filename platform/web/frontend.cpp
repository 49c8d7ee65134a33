/*
 * Runs the game inside the page: it opens the WebGL2 context, listens to page events and steps the
 * engine from the browser's animation frames. Start hands the loop to LoopPass, which calls
 * RunOnce; that works out how many steps are due, and Step runs the engine, whose render callback
 * leads to Render on the last step of a pass. Page events arrive between passes through static
 * callbacks that carry the Frontend as user data, and pointer and key events are queued in
 * tv::Input for the next step. The letterbox in box_ ties both sides together, since Render draws
 * through it and PageToLogical maps pointers back through it. Hiding the tab stops the stepping
 * and resets the pacing.
 */
#include "platform/web/frontend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/desktop/gl_api.h"
#include "platform/desktop/ui_painter.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/services/host_bridge.h"
#include "platform/web/audio_out.h"

namespace web {
namespace {

// A CSS selector rather than an element, so the same string finds the new canvas after
// tv_page_renew_canvas.
constexpr const char* kCanvas = "#canvas";

// The page keeps one history entry of its own: the browser's back button pops it, the page counts
// the press and pushes the entry again, so back is the game's back key and never leaves the page.
EM_JS(void, tv_page_install_back, (), {
  if (Module.tvBack) return;
  Module.tvBack = {presses: 0};
  history.pushState({tarnvale: 1}, '');
  window.addEventListener('popstate', function() {
    // Presses are only counted here; RunOnce collects them on its next pass and turns them into
    // key events.
    Module.tvBack.presses++;
    history.pushState({tarnvale: 1}, '');
  });
});

EM_JS(int, tv_page_take_back_presses, (), {
  if (!Module.tvBack) return 0;
  var n = Module.tvBack.presses;
  Module.tvBack.presses = 0;
  return n;
});

// A fresh canvas in the place of the old one (same id and attributes): a WebGL context's attributes
// are fixed once made, so asking again with others needs a new element.
EM_JS(void, tv_page_renew_canvas, (), {
  var old = document.getElementById('canvas');
  var fresh = old.cloneNode(false);
  old.parentNode.replaceChild(fresh, old);
  Module.canvas = fresh;
});

// The GPU's own name where the browser tells it (WEBGL_debug_renderer_info), else null; the
// caller frees nothing (a static buffer).
EM_JS(const char*, tv_page_unmasked_renderer, (), {
  try {
    // Asking a canvas again for the same context type returns the context it already has, so this
    // must run after the context was created.
    var gl = Module.canvas && Module.canvas.getContext('webgl2');
    var info = gl && gl.getExtension('WEBGL_debug_renderer_info');
    if (!info) return 0;
    var name = String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL));
    var n = lengthBytesUTF8(name) + 1;
    // The buffer is kept on Module and replaced only when a longer name comes, so a returned
    // pointer holds until the next call.
    if (!Module.tvRendererBuf || Module.tvRendererLen < n) {
      if (Module.tvRendererBuf) _free(Module.tvRendererBuf);
      Module.tvRendererBuf = _malloc(n);
      Module.tvRendererLen = n;
    }
    stringToUTF8(name, Module.tvRendererBuf, n);
    return Module.tvRendererBuf;
  } catch (e) {
    return 0;
  }
});

const char* UnmaskedRenderer() { return tv_page_unmasked_renderer(); }

bool IsSoftwareRenderer(std::string name) {
  // tolower is undefined for negative values, which a plain char above 127 can be, hence the cast.
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* soft : {"swiftshader", "llvmpipe", "softpipe", "software"})
    if (name.find(soft) != std::string::npos) return true;
  return false;
}

EM_JS(void, tv_page_quit, (), {
  if (Module.onGameQuit) Module.onGameQuit();
});

// The returned value tells Emscripten whether to call preventDefault, so true from a handler takes
// the event away from the page.
EM_BOOL TouchCallback(int type, const EmscriptenTouchEvent* e, void* self) {
  return static_cast<Frontend*>(self)->OnTouch(type, *e) ? EM_TRUE : EM_FALSE;
}
EM_BOOL MouseCallback(int type, const EmscriptenMouseEvent* e, void* self) {
  return static_cast<Frontend*>(self)->OnMouse(type, *e) ? EM_TRUE : EM_FALSE;
}
EM_BOOL KeyCallback(int type, const EmscriptenKeyboardEvent* e, void* self) {
  return static_cast<Frontend*>(self)->OnKey(type, *e) ? EM_TRUE : EM_FALSE;
}
EM_BOOL VisibilityCallback(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
  static_cast<Frontend*>(self)->OnVisibility(e->hidden != 0);
  return EM_FALSE;
}
EM_BOOL FocusCallback(int type, const EmscriptenFocusEvent*, void* self) {
  // Focus and blur share this callback; the event type tells them apart.
  static_cast<Frontend*>(self)->OnFocus(type == EMSCRIPTEN_EVENT_FOCUS);
  return EM_FALSE;
}

// One animation frame of the loop. When RunOnce reports that the game quit, the loop is cancelled
// before the page's optional onGameQuit hook is called.
void LoopPass(void* self) {
  auto* f = static_cast<Frontend*>(self);
  if (!f->RunOnce(emscripten_get_now())) {
    emscripten_cancel_main_loop();
    tv_page_quit();
  }
}

}  // namespace

Frontend::Frontend(tv::Engine& engine, FrontendOptions options) : engine_(engine), options_(options) {
  EmscriptenWebGLContextAttributes attr;
  emscripten_webgl_init_context_attributes(&attr);
  attr.majorVersion = 2;
  attr.minorVersion = 0;
  // An opaque canvas: alpha values left in the frame cannot let the page behind show through.
  attr.alpha = EM_FALSE;
  attr.depth = EM_TRUE;
  attr.stencil = EM_FALSE;
  attr.premultipliedAlpha = EM_FALSE;
  // The buffer's contents are not kept after the browser has shown them, so Render clears and
  // redraws the whole picture each time.
  attr.preserveDrawingBuffer = EM_FALSE;
  auto open = [&](bool antialias) {
    attr.antialias = antialias ? EM_TRUE : EM_FALSE;
    context_ = emscripten_webgl_create_context(kCanvas, &attr);
    if (context_ <= 0) throw std::runtime_error("this browser gives the page no WebGL2 context");
    emscripten_webgl_make_context_current(context_);
    renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    antialias_ = antialias;
  };
  // By default anti-aliased, except on a software rasteriser (SwiftShader, llvmpipe), where it costs
  // more than it gives: the first context, made without, tells which renderer the page has.
  open(options.antialias > 0);
  // Only -1 goes on to this test; 0 and 1 were settled by the first open.
  if (options.antialias < 0) {
    std::string name = renderer_;
    // GL_RENDERER may be a generic name, so the unmasked one is preferred where the browser gives
    // it.
    if (const char* unmasked = UnmaskedRenderer()) name = unmasked;
    if (!IsSoftwareRenderer(name)) {
      emscripten_webgl_destroy_context(context_);
      // The canvas must be replaced before the second open, since the old element stays bound to
      // its first context. It must also happen before the listeners are registered below, because
      // a cloned element does not carry listeners over.
      tv_page_renew_canvas();
      open(true);
    }
  }

  // The logical screen takes the page's portrait shape, within 540x960 .. 540xkMaxLogicalHeight.
  double cw = 0, ch = 0;
  emscripten_get_element_css_size(kCanvas, &cw, &ch);
  // With 540 logical pixels across, a 400x800 page gives 540 * 800 / 400 = 1080. A 1280x720 page
  // gives 304, which is raised to the minimum of 960 and letterboxed. A page that reports no size
  // yet keeps the minimum. The height is chosen once here; later resizes only refit the box.
  int lh = options.minLogicalHeight;
  if (cw > 0 && ch > 0)
    lh = std::clamp(int(std::lround(double(options.logicalWidth) * ch / cw)), options.minLogicalHeight, kMaxLogicalHeight);
  box_.logicalWidth = options.logicalWidth;
  box_.logicalHeight = lh;
  tv::Screen::SetSize(box_.logicalWidth, box_.logicalHeight);
  // Needs the logical size set just above, because it fits that shape into the canvas.
  RefreshSize();

  font_ = std::make_unique<desktop::FontAtlas>(TARNVALE_FONT_PATH, TARNVALE_FONT_BOLD_PATH);
  painter_ = std::make_unique<desktop::Painter2D>(*font_);
  scene3d_ = std::make_unique<desktop::Renderer3D>();
  scene_ = std::make_unique<desktop::ScenePainter>(*scene3d_, *painter_);
  mixer_ = std::make_unique<desktop::Mixer>(options.audio);

  // Each registration passes this object as user data, so it must stay at its address until the
  // destructor removes the listeners.
  emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, TouchCallback);
  emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, TouchCallback);
  emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, TouchCallback);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, TouchCallback);
  emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, MouseCallback);
  // Moves and releases are followed on the whole page, so a drag that leaves the canvas keeps steering.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, MouseCallback);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, MouseCallback);
  // Keys are heard on the window, so the canvas does not need keyboard focus.
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, KeyCallback);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, KeyCallback);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, VisibilityCallback);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, FocusCallback);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, FocusCallback);
  tv_page_install_back();

  // Kept so that the destructor can put it back; it is not called while this front-end is in
  // place.
  previousRender_ = engine_.renderCallback;
  engine_.renderCallback = [this] {
    if (drawThisStep_) Render();
  };
  tv::Log::Info("web: canvas {}x{} css, ratio {}, logical {}x{}, {}{}", cssWidth_, cssHeight_, dpr_, box_.logicalWidth,
                box_.logicalHeight, renderer_, antialias_ ? ", anti-aliased" : "");
}

Frontend::~Frontend() {
  // The callback and the listeners both hold a pointer to this object, so they go before anything
  // they use is torn down.
  engine_.renderCallback = previousRender_;
  emscripten_html5_remove_all_event_listeners();
  // Users go before what they use: the scene painter refers to the 3D renderer and the 2D painter,
  // and the 2D painter to the font. The GL context goes last, while nothing drawn with it is left.
  scene_.reset();
  scene3d_.reset();
  painter_.reset();
  font_.reset();
  mixer_.reset();
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void Frontend::RefreshSize() {
  double cw = 0, ch = 0;
  emscripten_get_element_css_size(kCanvas, &cw, &ch);
  const double dpr = std::clamp(emscripten_get_device_pixel_ratio(), 0.5, 4.0);
  // Setting a canvas's size clears it even when the numbers are the same, so an unchanged page
  // returns early.
  if (cw == cssWidth_ && ch == cssHeight_ && dpr == dpr_) return;
  cssWidth_ = cw;
  cssHeight_ = ch;
  dpr_ = dpr;
  // A 360x740 page at ratio 3 gets 1080x2220 pixels. A collapsed canvas still gets one pixel each
  // way.
  const int dw = std::max(1, int(std::lround(cw * dpr))), dh = std::max(1, int(std::lround(ch * dpr)));
  emscripten_set_canvas_element_size(kCanvas, dw, dh);
  box_ = desktop::Letterbox::Fit(box_.logicalWidth, box_.logicalHeight, dw, dh);
}

tv::Vec2 Frontend::PageToLogical(float x, float y) const {
  // Uses the real canvas-to-CSS ratio instead of dpr_, because the canvas size was rounded to
  // whole pixels. With 1080 pixels over 360 CSS pixels the ratio is 3, so a touch at x = 120 lands
  // on canvas pixel 360 before the letterbox maps it.
  const float rx = cssWidth_ > 0 ? float(box_.drawableWidth / cssWidth_) : 1.0f;
  const float ry = cssHeight_ > 0 ? float(box_.drawableHeight / cssHeight_) : 1.0f;
  return box_.ToLogical({x * rx, y * ry});
}

// Here kind 0 is down, 1 is move and anything else is up. Overlays are asked first, and an event
// they take does not reach the game.
void Frontend::Pointer(int kind, tv::Vec2 p, bool touch) {
  if (overlays_.HandlePointer(kind, p, box_.logicalWidth, box_.logicalHeight)) return;
  switch (kind) {
    case 0: tv::Input::QueuePointerDown(p, touch); break;
    case 1: tv::Input::QueuePointerMove(p); break;
    default: tv::Input::QueuePointerUp(p); break;
  }
}

bool Frontend::OnTouch(int type, const EmscriptenTouchEvent& e) {
  for (int i = 0; i < e.numTouches; ++i) {
    const EmscriptenTouchPoint& t = e.touches[i];
    // The list also holds fingers that did not change in this event; handling those would repeat
    // their last action.
    if (!t.isChanged) continue;
    const tv::Vec2 p = PageToLogical(float(t.targetX), float(t.targetY));
    const long id = t.identifier;
    // A cancelled touch, as when the system takes over the gesture, counts as a lift; otherwise
    // the pointer would stay down.
    const bool ends = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      // The two slots hold touch identifiers, with -1 for free. A third finger finds no slot and
      // its events are ignored. If the first finger lifts while the second stays, the second keeps
      // its role and the next new finger becomes the first.
      if (primaryTouch_ < 0) {
        primaryTouch_ = id;
        Pointer(0, p, true);
      } else if (secondTouch_ < 0) {
        secondTouch_ = id;
        tv::Input::QueueSecondPointerDown(p);
      }
    } else if (id == primaryTouch_) {
      if (ends) {
        primaryTouch_ = -1;
        Pointer(2, p, true);
      } else {
        Pointer(1, p, true);
      }
    } else if (id == secondTouch_) {
      if (ends) {
        secondTouch_ = -1;
        tv::Input::QueueSecondPointerUp(p);
      } else {
        tv::Input::QueueSecondPointerMove(p);
      }
    }
  }
  // Taken: no scrolling, no pinch zoom, no mouse events made up from the touch.
  return true;
}

bool Frontend::OnMouse(int type, const EmscriptenMouseEvent& e) {
  // The canvas fills the page from its top-left corner, so page coordinates are canvas coordinates.
  const tv::Vec2 p = PageToLogical(float(e.clientX), float(e.clientY));
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (e.button != 0) return false;
      mouseDown_ = true;
      Pointer(0, p, false);
      return true;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      // Releases are heard on the whole document, so only one that follows a press on the canvas
      // is passed on.
      if (e.button != 0 || !mouseDown_) return false;
      mouseDown_ = false;
      Pointer(2, p, false);
      return true;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      // Moves are passed on with or without a button held, and are left to the page as well.
      Pointer(1, p, false);
      return false;
    default:
      return false;
  }
}

bool Frontend::OnKey(int type, const EmscriptenKeyboardEvent& e) {
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  struct Named {
    const char* key;
    tv::KeyCode code;
  };
  static const Named kKeys[] = {{"Escape", tv::KeyCode::Escape},   {" ", tv::KeyCode::Space},
                                {"Enter", tv::KeyCode::Return},    {"ArrowLeft", tv::KeyCode::Left},
                                {"ArrowRight", tv::KeyCode::Right}, {"ArrowUp", tv::KeyCode::Up},
                                {"ArrowDown", tv::KeyCode::Down},   {"Home", tv::KeyCode::Home}};
  for (const Named& k : kKeys) {
    if (std::strcmp(e.key, k.key) != 0) continue;
    // Auto-repeat is dropped but still taken from the page, so a held key reaches the game as a
    // single press.
    if (!e.repeat) tv::Input::QueueKey(k.code, down);
    return true;  // the page does not scroll on the arrows or the space bar
  }
  return false;  // every other key keeps its browser meaning (reload, devtools, ...)
}

void Frontend::OnVisibility(bool hidden) {
  // A repeated report of the same state must not pause or resume the game twice.
  if (hidden == hidden_) return;
  hidden_ = hidden;
  if (hidden) {
    engine_.SetApplicationPause(true);
    tv::HostBridge::SetHomeButtonPressed(true);
    onHidden.Invoke();
    // The page gets no animation frames while hidden: one step now hands the pause to the game.
    if (!pauseDelivered_) {
      // hidden_ is already set, so this step draws nothing. pauseDelivered_ is cleared when the
      // tab shows again, giving one such step per hiding.
      Step(false);
      pauseDelivered_ = true;
    }
    // RunOnce returns early while hidden and does not reach its own mixer update, so the result of
    // the step above is handed over here, before the sound is suspended.
    mixer_->Update();
    SetAudioSuspended(true);
  } else {
    engine_.SetApplicationPause(false);
    pauseDelivered_ = false;
    // A negative value makes the next RunOnce count exactly one step's time instead of measuring
    // from before the pause.
    lastMs_ = -1;  // the time away is not caught up
    accumulator_ = 0;
    SetAudioSuspended(false);
    onShown.Invoke();
  }
}

void Frontend::OnFocus(bool focused) { engine_.SetApplicationFocus(focused); }

void Frontend::Render() {
  const double renderStart = emscripten_get_now();
  const int lw = box_.logicalWidth, lh = box_.logicalHeight;
  // glClear respects the scissor box, so the test goes off first; otherwise the bars around the
  // game would keep stale pixels.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, box_.drawableWidth, box_.drawableHeight);
  glClearColor(0.05f, 0.06f, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(box_.x, box_.y, box_.width, box_.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(box_.x, box_.y, box_.width, box_.height);

  // Painting order is stacking order: the scene, then the game's UI, then the overlays on top.
  stats_.scene = scene_->Draw(lw, lh, float(tv::Time::time()));
  stats_.instances = scene3d_->instanceCount();
  stats_.drawCalls = scene3d_->drawCalls();

  uiItems_.clear();
  if (engine_.FindModule<tv::UIModule>()) tv::UI::CollectDrawList(uiItems_);
  painter_->BeginScreen(lw, lh);
  desktop::PaintUI(*painter_, uiItems_);
  overlays_.Draw(*painter_, lw, lh);
  // Flushed while the scissor is still on, so what the painter issues here stays inside the box.
  painter_->Flush();
  glDisable(GL_SCISSOR_TEST);
  ++stats_.presented;
  stats_.renderMs += emscripten_get_now() - renderStart;
  // Zero means no picture has been drawn yet.
  if (stats_.firstFrameMs == 0) stats_.firstFrameMs = emscripten_get_now();
}

void Frontend::Step(bool draw) {
  // The render callback reads this flag during engine_.Step. It is lowered right after, so a
  // callback outside a Step draws nothing.
  drawThisStep_ = draw && !hidden_;
  engine_.Step();
  drawThisStep_ = false;
  ++stats_.frames;
}

bool Frontend::RunOnce(double nowMs) {
  ++stats_.passes;
  // While hidden, a pass does nothing but report whether the game quit.
  if (hidden_) return !engine_.quitRequested();
  RefreshSize();
  // Queued before the steps, so the first step of this pass can see them. Each press becomes a
  // full down and up, because the page has no release event for its back button.
  for (int n = tv_page_take_back_presses(); n > 0; --n) {
    tv::Input::QueueKey(tv::KeyCode::Escape, true);
    tv::Input::QueueKey(tv::KeyCode::Escape, false);
  }
  const double dt = engine_.config().fixedDeltaTime;
  // The first pass counts as one step's time, having no earlier pass to measure from. The max
  // keeps a clock that runs backwards from giving negative time.
  const double real = lastMs_ < 0 ? dt : std::max(0.0, (nowMs - lastMs_) / 1000.0);
  lastMs_ = nowMs;
  accumulator_ += std::min(real, 0.25);
  // With a step of 0.02 s and 0.05 s saved up, two steps run and 0.01 s carries over. After a long
  // stall the time is capped at 0.25 s, which would be 12 steps; kMaxCatchUp cuts that to 4 and
  // the rest is dropped, so the game falls behind real time instead of racing to catch up. On a
  // fast display a pass may owe no step at all; then nothing is drawn and the last picture stays.
  int steps = int(accumulator_ / dt);
  if (options_.unpaced) {
    steps = 1;
    accumulator_ = 0;
  } else if (steps > kMaxCatchUp) {
    steps = kMaxCatchUp;
    accumulator_ = 0;
  } else {
    accumulator_ -= steps * dt;
  }
  const double workStart = emscripten_get_now();
  for (int i = 0; i < steps; ++i) Step(i == steps - 1);
  stats_.drawMs += emscripten_get_now() - workStart;
  // Overlays run on real time, not on steps, so they advance even in a pass without a step.
  overlays_.Advance(float(real));
  mixer_->Update();
  return !engine_.quitRequested();
}

void Frontend::Start(std::function<void()> afterPass) {
  afterPass_ = std::move(afterPass);
  // A rate of 0 means requestAnimationFrame, and EM_FALSE lets this call return instead of
  // unwinding the caller's stack.
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto* f = static_cast<Frontend*>(self);
        LoopPass(f);
        // Also runs after the last pass, when LoopPass has just cancelled the loop.
        if (f->afterPass_) f->afterPass_();
      },
      this, 0, EM_FALSE);
}

void Frontend::ResetStats() {
  // Carried over the reset, because a zero here would make Render record the next picture as the
  // first.
  const double first = stats_.firstFrameMs;
  stats_ = {};
  stats_.firstFrameMs = first;
}

}  // namespace web
