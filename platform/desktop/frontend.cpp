#include "platform/desktop/frontend.h"

#include <SDL2/SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "platform/desktop/frame_painter.h"
#include "platform/desktop/gl_api.h"
#include "platform/desktop/sanitizer_support.h"
#include "platform/desktop/ui_painter.h"
#include "platform/engine/log.h"
#include "platform/engine/event_hub.h"
#include "platform/engine/time.h"
#include "platform/ui/button.h"
#include "platform/ui/ui.h"

namespace desktop {

Frontend::Frontend(tv::Engine& engine, FrontendOptions options) : engine_(engine), options_(options) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point t = Clock::now();
  auto lap = [&t] {
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - t).count();
    t = now;
    return ms;
  };
  // The atlas needs no GL context: it is baked on a thread of its own while the window opens (under
  // AddressSanitizer after it has opened, as the window's start may fork).
  const std::launch bake = AllocatorSafeAcrossFork() ? std::launch::async : std::launch::deferred;
  std::future<std::unique_ptr<FontAtlas>> baking = std::async(bake, [] {
    return std::make_unique<FontAtlas>(TARNVALE_FONT_PATH, TARNVALE_FONT_BOLD_PATH);
  });
  window_ = std::make_unique<Window>(options.window);
  if (window_->offscreenSamples()) msaa_ = std::make_unique<MultisampleTarget>(window_->multisampleSamples());
  lap();
  font_ = baking.get();
  stats_.startup.font = lap();
  painter_ = std::make_unique<Painter2D>(*font_);
  painter_->lightPrograms = false;  // until the first picture is shown
  renderer_ = std::make_unique<Renderer3D>();
  if (window_->softwareRenderer()) renderer_->handOverTriangles = kSoftwareHandOverTriangles;
  scene_ = std::make_unique<ScenePainter>(*renderer_, *painter_);
  stats_.startup.painters = lap();
  mixer_ = std::make_unique<Mixer>(options.audio);
  rumble_ = std::make_unique<Rumble>();
  stats_.startup.devices = lap();
  const Window::OpenTimes& opened = window_->openTimes();
  stats_.startup.video = opened.video;
  stats_.startup.window = opened.window;
  stats_.startup.context = opened.context;
  tv::Haptics::SetDevice(rumble_.get());
  window_->pointerInterceptor = [this](int kind, tv::Vec2 p) {
    return overlays_.HandlePointer(kind, p, window_->logicalWidth(), window_->logicalHeight());
  };
  previousRender_ = engine_.renderCallback;
  engine_.renderCallback = [this] {
    if (drawThisStep_) Render();
  };
  lastCounter_ = SDL_GetPerformanceCounter();
  tapsHeard_ = tv::Selectable::TapsTaken();
}

Frontend::~Frontend() {
  engine_.renderCallback = previousRender_;
  // GL objects go before the context (the window) does.
  scene_.reset();
  renderer_.reset();
  painter_.reset();
  font_.reset();
  msaa_.reset();
  mixer_.reset();
  rumble_.reset();  // leaves the haptics without a device
  window_.reset();
}

void Frontend::Render() {
  FramePainters with{*scene_, *renderer_, *painter_, overlays_, uiItems_};
  const Letterbox& box = window_->letterbox();
  const bool sampled = msaa_ && msaa_->Bind(box.drawableWidth, box.drawableHeight);
  const FrameCounts counts = PaintFrame(engine_, box, window_->logicalWidth(), window_->logicalHeight(), with);
  if (sampled) msaa_->Resolve();
  stats_.scene = counts.scene;
  stats_.instances = counts.instances;
  stats_.drawCalls = counts.drawCalls;
  drewSinceSwap_ = true;
}

void Frontend::Redraw() {
  Render();
  glFinish();
}

void Frontend::AnswerTaps() {
  // A control that took a tap ticks, unless the game's sounds are off.
  const uint64_t taps = tv::Selectable::TapsTaken();
  if (taps == tapsHeard_) return;
  tapsHeard_ = taps;
  if (tv::Raise(tv::TapSoundWanted{}).on) mixer_->PlayInterface("tap");
}

void Frontend::Step(bool draw) {
  drawThisStep_ = draw && !window_->minimised();
  engine_.Step();
  drawThisStep_ = false;
  AnswerTaps();
  ++stats_.frames;
}

bool Frontend::RunOnce() {
  auto passStart = std::chrono::steady_clock::now();
  if (!window_->PumpEvents(engine_)) return false;
  const double dt = engine_.config().fixedDeltaTime;
  uint64_t now = SDL_GetPerformanceCounter();
  double real = double(now - lastCounter_) / double(SDL_GetPerformanceFrequency());
  lastCounter_ = now;
  if (window_->minimised()) {
    // In the background: one step hands the pause to the game, then the game waits.
    if (!pauseDelivered_) {
      Step(false);
      pauseDelivered_ = true;
    }
    accumulator_ = 0;
    mixer_->Update();
    // Wait for the window's next event (a restore, above all), or a while for the mixer.
    if (!options_.unpaced) window_->WaitForEvent(50);
    return !engine_.quitRequested();
  }
  pauseDelivered_ = false;
  if (options_.unpaced) {
    Step(true);
    stats_.seconds += real;
  } else {
    accumulator_ += std::min(real, 0.25);
    int steps = int(accumulator_ / dt);
    if (steps < 1) {
      steps = 0;
    } else if (steps > kMaxCatchUp) {
      steps = kMaxCatchUp;
      accumulator_ = 0;
    } else {
      accumulator_ -= steps * dt;
    }
    for (int i = 0; i < steps; ++i) Step(i == steps - 1);
    stats_.seconds += real;
  }
  overlays_.Advance(float(real));
  mixer_->Update();
  // A window just restored or exposed holds no picture: show the current one now, step or no step.
  if (window_->TakeRepaint() && !drewSinceSwap_) Render();
  if (drewSinceSwap_) {
    if (beforePresent) beforePresent();
    window_->SwapBuffers();
    ++stats_.presented;
    painter_->lightPrograms = true;
    drewSinceSwap_ = false;
  }
  if (engine_.quitRequested()) return false;
  if (!options_.unpaced) {
    // Pace to the target frame rate; sleep most of the wait and let the accumulator absorb the rest.
    int fps = std::max(1, tv::Time::targetFrameRate() > 0 ? tv::Time::targetFrameRate() : 60);
    std::this_thread::sleep_until(passStart + std::chrono::microseconds(1000000 / fps));
  }
  return true;
}

void Frontend::Run(int frames) {
  lastCounter_ = SDL_GetPerformanceCounter();
  const uint64_t start = stats_.frames;
  while (frames <= 0 || stats_.frames - start < uint64_t(frames)) {
    if (!RunOnce()) break;
  }
}

std::vector<uint8_t> Frontend::ReadPixels(int& w, int& h) {
  const Letterbox& b = window_->letterbox();
  w = b.drawableWidth;
  h = b.drawableHeight;
  std::vector<uint8_t> rows(size_t(w) * size_t(h) * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  // GL reads bottom row first; images are stored top row first.
  std::vector<uint8_t> out(rows.size());
  const size_t stride = size_t(w) * 3;
  for (int y = 0; y < h; ++y)
    std::copy_n(rows.data() + size_t(h - 1 - y) * stride, stride, out.data() + size_t(y) * stride);
  return out;
}

bool Frontend::SaveScreenshot(const std::string& path) {
  Redraw();
  int w = 0, h = 0;
  std::vector<uint8_t> px = ReadPixels(w, h);
  if (!stbi_write_png(path.c_str(), w, h, 3, px.data(), w * 3)) {
    tv::Log::Error("desktop: cannot write the screenshot {}", path);
    return false;
  }
  return true;
}

}  // namespace desktop
