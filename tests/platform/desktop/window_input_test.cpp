/*
 * Feeds SDL events to the window and checks what reaches the engine, the interface and the game.
 * Pointer helpers turn a logical point into window coordinates and push the event on SDL's queue,
 * where the next frame picks it up; window events in the fixture go straight to the window's
 * handler and act at once. The later tests build their own engine and frontend with a very long
 * game step, so that repainting can be told apart from stepping. The last one checks the process
 * environment around a window's creation.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "platform/engine/input.h"
#include "platform/ui/ui.h"
#include "tests/platform/desktop/desktop_fixture.h"

namespace desktop {
namespace {

using test::WindowTest;

// Keeps every pause call in order, so a test can see a repeated or missing notification as well as
// the last state.
class PauseProbe final : public tv::Behaviour<PauseProbe> {
 public:
  std::vector<bool> pauses;
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

class WindowInputTest : public WindowTest {
 protected:
  // Window pixels (top-left origin) for a logical point (bottom-left origin).
  tv::Vec2 ToWindow(tv::Vec2 logical) {
    // Runs the letterbox mapping backwards. With a 1080x960 drawable and a 540x960 picture at
    // scale 1 with x 270 and y 0, logical (135, 480) lands at x 270 + 135 = 405 and 480 from the
    // top.
    const Letterbox& b = frontend->window().letterbox();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(frontend->window().sdlWindow(), &ww, &wh);
    float dx = float(b.x) + logical.x * b.scale;
    // The letterbox counts y from the bottom while SDL counts from the top, so the bar above the
    // picture comes first, then the distance down from the picture's top edge.
    float dyTop = float(b.drawableHeight - (b.y + b.height)) + (float(b.logicalHeight) - logical.y) * b.scale;
    // On a high-density display the drawable has more pixels than the window has units, and SDL
    // mouse events use window units. Where the two sizes match this changes nothing.
    return {dx * float(ww) / float(b.drawableWidth), dyTop * float(wh) / float(b.drawableHeight)};
  }
  void Mouse(Uint32 type, tv::Vec2 logical) {
    tv::Vec2 w = ToWindow(logical);
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so motion and button events must fill their own members; writing the
    // wrong one would leave the position in fields that the event's type does not use.
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = frontend->window().windowId();
      e.motion.x = int(std::lround(w.x));
      e.motion.y = int(std::lround(w.y));
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.windowID = frontend->window().windowId();
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = int(std::lround(w.x));
      e.button.y = int(std::lround(w.y));
    }
    // Only queued here. The test has to run a frame before it looks at the input state.
    SDL_PushEvent(&e);
  }
  // Skips the queue, so the window's own state, such as minimised(), can be checked before any
  // frame runs.
  void WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = frontend->window().windowId();
    e.window.event = what;
    frontend->window().HandleEvent(e, *engine);
  }
  tv::Vec2 CentreOf(const char* name) {
    tv::GameObject* go = tv::FindObjectByName(name);
    EXPECT_NE(go, nullptr) << name;
    // A missing object is reported above without stopping the test, so a harmless point is
    // returned in place of dereferencing null.
    return go ? go->GetComponent<tv::RectTransform>()->GetScreenRect().center() : tv::Vec2(0);
  }
};

TEST_F(WindowInputTest, PressDragAndReleaseReachTheEngineThroughTheLetterbox) {
  LoadDemo({.runners = 20, .running = true});
  // Widen the window: the portrait picture gets bars at the sides and pointer positions must be
  // mapped through them.
  SDL_SetWindowSize(frontend->window().sdlWindow(), 1080, 960);
  // The window system may deliver a resize some frames later, so this waits up to 60 frames for a
  // side bar to appear. Without the bar, the mapping below would be tested with no horizontal
  // offset.
  for (int i = 0; i < 60 && frontend->window().letterbox().x == 0; ++i) Frames(1);
  ASSERT_GT(frontend->window().letterbox().x, 0) << "the resize did not arrive";

  Mouse(SDL_MOUSEBUTTONDOWN, {135, 480});
  Frames(1);
  EXPECT_TRUE(tv::Input::GetMouseButtonDown(0));
  EXPECT_TRUE(tv::Input::GetMouseButton(0));
  // Pointer events carry whole window coordinates, so the point that comes back can differ
  // slightly from the one asked for; the tolerance covers that rounding.
  EXPECT_NEAR(tv::Input::mousePosition().x, 135, 1.5f);
  EXPECT_NEAR(tv::Input::mousePosition().y, 480, 1.5f);

  Mouse(SDL_MOUSEMOTION, {405, 720});
  Frames(1);
  EXPECT_FALSE(tv::Input::GetMouseButtonDown(0));
  EXPECT_TRUE(tv::Input::GetMouseButton(0)) << "held through the drag";
  EXPECT_NEAR(tv::Input::mousePosition().x, 405, 1.5f);
  EXPECT_NEAR(tv::Input::mousePosition().y, 720, 1.5f);

  Mouse(SDL_MOUSEBUTTONUP, {405, 720});
  Frames(1);
  EXPECT_TRUE(tv::Input::GetMouseButtonUp(0));
  EXPECT_FALSE(tv::Input::GetMouseButton(0));
  Frames(1);
  EXPECT_FALSE(tv::Input::GetMouseButtonUp(0)) << "an event counts for one frame";
}

TEST_F(WindowInputTest, ATapOnAButtonClicksItUnlessAnOverlayCoversIt) {
  LoadDemo({.runners = 20});
  ASSERT_FALSE(demo::Running());
  const tv::Vec2 start = CentreOf("DemoStart");

  // Counts the close calls, so a callback that ran twice would fail as surely as one that never
  // ran.
  int closed = 0;
  frontend->ShowOverlay(Overlay{.title = "Rewarded video", .body = "Test creative", .onClose = [&] { ++closed; }});
  // Press and release are queued together at the button's own centre, so only the overlay stands
  // between this tap and a click.
  Mouse(SDL_MOUSEBUTTONDOWN, start);
  Mouse(SDL_MOUSEBUTTONUP, start);
  Frames(2);
  EXPECT_FALSE(demo::Running()) << "the overlay took the tap";
  EXPECT_FALSE(tv::Input::GetMouseButtonUp(0));

  tv::Vec2 mn, mx;
  // The close area is worked out from the logical size alone, in the same coordinates that Mouse
  // takes, so its middle can be tapped directly.
  OverlayStack::CloseRect(frontend->window().logicalWidth(), frontend->window().logicalHeight(), mn, mx);
  Mouse(SDL_MOUSEBUTTONDOWN, (mn + mx) * 0.5f);
  Mouse(SDL_MOUSEBUTTONUP, (mn + mx) * 0.5f);
  Frames(1);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(frontend->overlays().empty());

  // The same point as the blocked tap. Press and release are split over frames this time so the
  // held state can be seen in between.
  Mouse(SDL_MOUSEBUTTONDOWN, start);
  Frames(1);
  EXPECT_TRUE(tv::UI::Module().pressedControl() != nullptr) << "held: the button shows pressed";
  Mouse(SDL_MOUSEBUTTONUP, start);
  Frames(2);
  EXPECT_TRUE(demo::Running()) << "the start button was clicked";
  EXPECT_FALSE(tv::FindObjectByName("DemoMenu")) << "and hid the menu";
}

TEST_F(WindowInputTest, BackKeyFocusAndMinimiseReachTheGame) {
  LoadDemo({.runners = 5});
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = frontend->window().windowId();
  key.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&key);
  Frames(1);
  EXPECT_TRUE(tv::Input::GetKeyDown(tv::KeyCode::Escape));
  // The event is reused with only its type changed, so the window id and the key stay those of the
  // press.
  key.type = SDL_KEYUP;
  SDL_PushEvent(&key);
  Frames(1);
  EXPECT_TRUE(tv::Input::GetKeyUp(tv::KeyCode::Escape));
  key.type = SDL_KEYDOWN;
  // A different SDL key, expected to arrive as the same engine key as Escape.
  key.key.keysym.sym = SDLK_AC_BACK;
  SDL_PushEvent(&key);
  Frames(1);
  EXPECT_TRUE(tv::Input::GetKeyDown(tv::KeyCode::Escape)) << "the Android back button is the back key";

  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Frames(1);
  EXPECT_FALSE(engine->applicationFocused());
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Frames(1);
  EXPECT_TRUE(engine->applicationFocused());

  // Added after the focus changes, so nothing they caused can appear in its record.
  auto* probe = tv::GameObject::Create("Probe")->AddComponent<PauseProbe>();
  int minimised = 0;
  frontend->window().onMinimised.Add([&] { ++minimised; });
  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  // The second event arrives while the window is already minimised and must not call the listeners
  // again.
  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_TRUE(frontend->window().minimised());
  EXPECT_EQ(minimised, 1) << "one home press per minimise";
  // Five passes while minimised may add only one step. The two passes after the restore then add
  // two more, which gives the before + 3 checked further down.
  const uint64_t before = frontend->stats().frames;
  Frames(5);
  EXPECT_EQ(frontend->stats().frames, before + 1) << "one step delivers the pause, then the game waits";
  EXPECT_EQ(probe->pauses, (std::vector<bool>{true}));

  WindowEvent(SDL_WINDOWEVENT_RESTORED);
  EXPECT_FALSE(frontend->window().minimised());
  Frames(2);
  EXPECT_EQ(frontend->stats().frames, before + 3) << "restored: stepping again";
  EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace desktop

namespace desktop {
namespace {

TEST_F(WindowInputTest, TheFirstTouchIsThePointerAndCountsAsATouch) {
  LoadDemo({.runners = 5, .running = true});
  auto finger = [&](Uint32 type, SDL_FingerID id, tv::Vec2 logical) {
    tv::Vec2 w = ToWindow(logical);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(frontend->window().sdlWindow(), &ww, &wh);
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    // SDL gives finger positions as fractions of the window from 0 to 1, so the window coordinates
    // are divided by its size: x 270 in a window 1080 wide becomes 0.25.
    e.tfinger.x = w.x / float(ww);
    e.tfinger.y = w.y / float(wh);
    SDL_PushEvent(&e);
  };
  // The id 7 ties the later motion and release to this finger; id 8 plays the second one.
  finger(SDL_FINGERDOWN, 7, {100, 300});
  Frames(1);
  EXPECT_TRUE(tv::Input::GetMouseButtonDown(0));
  EXPECT_EQ(tv::Input::touchCount(), 1);
  EXPECT_NEAR(tv::Input::mousePosition().x, 100, 1.5f);
  EXPECT_NEAR(tv::Input::mousePosition().y, 300, 1.5f);

  // A second finger does not move the pointer; the first one does.
  finger(SDL_FINGERDOWN, 8, {500, 900});
  // Arrives in the same frame as the second finger's press at (500, 900). An x near 200 shows that
  // the pointer followed the first finger and not the latest event in the queue.
  finger(SDL_FINGERMOTION, 7, {200, 320});
  Frames(1);
  EXPECT_NEAR(tv::Input::mousePosition().x, 200, 1.5f);
  EXPECT_TRUE(tv::Input::GetMouseButton(0));
  finger(SDL_FINGERUP, 8, {500, 900});
  Frames(1);
  EXPECT_TRUE(tv::Input::GetMouseButton(0)) << "lifting the second finger releases nothing";
  finger(SDL_FINGERUP, 7, {200, 320});
  Frames(1);
  EXPECT_TRUE(tv::Input::GetMouseButtonUp(0));
}

}  // namespace
}  // namespace desktop

namespace desktop {
namespace {

// A paced loop whose game steps only once a second, so most passes have no step to draw: a window
// restored from the taskbar, or exposed, still shows its picture in the very pass that learns of
// it (the window system keeps no picture of a minimised window, so waiting for the next step
// showed a black window).
TEST(WindowRepaint, ARestoredOrExposedWindowShowsItsPictureAtOnce) {
  TV_REQUIRE_DISPLAY();
  tv::AudioListener::Reset();
  // With a step of one second, passes run back to back normally finish long before another step is
  // due.
  tv::Engine engine(tv::EngineConfig{.fixedDeltaTime = 1.0f, .seed = 3});
  FrontendOptions o;
  o.audio = false;
  Frontend frontend(engine, o);
  LoadDemoScene(engine, {.runners = 5});
  auto event = [&](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = frontend.window().windowId();
    e.window.event = what;
    frontend.window().HandleEvent(e, engine);
  };
  // Gets the opening pass out of the way, so that the counts below start from a settled window.
  frontend.RunOnce();
  (void)frontend.window().TakeRepaint();  // whatever the window system said while opening

  // No step is due: nothing new to show.
  uint64_t shown = frontend.stats().presented;
  frontend.RunOnce();
  EXPECT_EQ(frontend.stats().presented, shown);

  event(SDL_WINDOWEVENT_MINIMIZED);
  // Both counts are taken after these passes, so a step or picture caused by the minimise itself
  // is not charged to the restore.
  for (int i = 0; i < 3; ++i) frontend.RunOnce();
  shown = frontend.stats().presented;
  const uint64_t steps = frontend.stats().frames;
  event(SDL_WINDOWEVENT_RESTORED);
  frontend.RunOnce();
  // Checked together with the next count: one more picture with no more steps means that the
  // repaint came from the window event.
  EXPECT_EQ(frontend.stats().frames, steps) << "no step was due";
  EXPECT_EQ(frontend.stats().presented, shown + 1) << "the restored window shows its picture at once";
  EXPECT_GT(frontend.stats().scene.renderers, 0) << "the scene was drawn";

  event(SDL_WINDOWEVENT_EXPOSED);
  frontend.RunOnce();
  EXPECT_EQ(frontend.stats().presented, shown + 2) << "and so does an exposed one";
}

}  // namespace
}  // namespace desktop

namespace desktop {
namespace {

// The share of pure-black pixels in a picture: 1 for a window that shows nothing.
float BlackShare(Frontend& f) {
  int w = 0, h = 0;
  const std::vector<uint8_t> px = f.ReadPixels(w, h);
  size_t black = 0;
  for (size_t i = 0; i + 2 < px.size(); i += 3) black += px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0;
  // An empty read counts as fully black, so a failed read cannot pass for a good picture, and the
  // division by zero is avoided.
  return px.empty() ? 1.0f : float(black) / float(px.size() / 3);
}

// Minimised and restored through the window's own event queue, with the picture lost meanwhile (a
// window system keeps none of a minimised window; here the drawing buffer is wiped to black): the
// first pass after the restore already shows the game again, never a black window, even when no
// game step is due in it.
TEST(WindowRepaint, NoBlackFrameAfterARestore) {
  TV_REQUIRE_DISPLAY();
  tv::AudioListener::Reset();
  tv::Engine engine(tv::EngineConfig{.fixedDeltaTime = 1.0f, .seed = 3});
  FrontendOptions o;
  o.audio = false;
  Frontend frontend(engine, o);
  LoadDemoScene(engine, {.runners = 20, .running = true});
  std::vector<float> shown;  // the black share of every picture shown
  // Runs just before each picture is presented, so the list holds one entry per presentation and
  // its length is also the number of pictures shown.
  frontend.beforePresent = [&] { shown.push_back(BlackShare(frontend)); };
  auto push = [&](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = frontend.window().windowId();
    e.window.event = what;
    SDL_PushEvent(&e);
  };
  frontend.RunOnce();
  // An exposed window is redrawn even when no step is due, so at least one picture is measured
  // before the minimise.
  push(SDL_WINDOWEVENT_EXPOSED);
  frontend.RunOnce();
  ASSERT_FALSE(shown.empty());
  ASSERT_LT(shown.back(), 0.02f) << "the window shows the game before it is minimised";

  push(SDL_WINDOWEVENT_MINIMIZED);
  for (int i = 0; i < 3; ++i) frontend.RunOnce();
  ASSERT_TRUE(frontend.window().minimised());
  // glClear respects the scissor box, so a scissor left on by earlier drawing would wipe only part
  // of the buffer.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_GT(BlackShare(frontend), 0.98f) << "the lost picture reads black";

  const uint64_t steps = frontend.stats().frames;
  // Drops the earlier pictures, so the single entry expected below can only come from the restore.
  shown.clear();
  push(SDL_WINDOWEVENT_RESTORED);
  frontend.RunOnce();
  EXPECT_FALSE(frontend.window().minimised());
  EXPECT_EQ(frontend.stats().frames, steps) << "no step was due in this pass";
  ASSERT_EQ(shown.size(), 1u) << "the restore shows one picture at once";
  EXPECT_LT(shown[0], 0.02f) << "and it is the game, not a black window";
}

TEST(WindowStartUp, TheEmptyComposeTableIsOnlyForTheWindowsStart) {
  TV_REQUIRE_DISPLAY();
  const char* outer = std::getenv("XCOMPOSEFILE");
  // Copied at once, because the setenv and unsetenv calls below may invalidate the pointer that
  // getenv returned. Afterwards the pointer only tells whether the variable was set at all.
  const std::string kept = outer ? outer : "";
  struct Case {
    const char* before;  // nullptr: not set
  };
  for (const Case c : {Case{nullptr}, Case{"/tmp/tarnvale-own-compose"}}) {
    if (c.before)
      setenv("XCOMPOSEFILE", c.before, 1);
    else
      unsetenv("XCOMPOSEFILE");
    {
      WindowOptions o;
      o.hidden = true;
      Window w(o);
      // Read while the window is still open: the variable has to be back to its earlier state once
      // the constructor returns, not only after the window closes.
      const char* now = std::getenv("XCOMPOSEFILE");
      if (c.before) {
        ASSERT_NE(now, nullptr);
        EXPECT_STREQ(now, c.before) << "the person's own file stays";
      } else {
        EXPECT_EQ(now, nullptr) << "programs the game starts see no trace of it";
      }
    }
  }
  // An unset variable and an empty one are different states, so an unset one is removed again
  // instead of being set to an empty string.
  if (outer)
    setenv("XCOMPOSEFILE", kept.c_str(), 1);
  else
    unsetenv("XCOMPOSEFILE");
}

}  // namespace
}  // namespace desktop
