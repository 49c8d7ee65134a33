/*
 * Turns queued pointer and key events into state that game code polls frame by frame. The Queue
 * functions only append; BeginFrame clears the last frame's edges and applies events in order
 * until one would give the same pointer or key a second edge, leaving the rest queued. Held flags
 * and positions carry over between frames, while down and up flags last for one. Everything, the
 * screen size included, lives in one shared State without a lock, so calls belong on one thread.
 */
#include "platform/engine/input.h"

#include <array>

namespace tv {
namespace {

// Key codes index the arrays below unchecked, so every KeyCode value must stay under this number.
constexpr int kKeys = 8;

// The Queue functions fill kind, pos and touch by position, so the member order matters. touch is
// read for PointerDown only, key and down for Key only.
struct QueuedEvent {
  enum Kind { PointerDown, PointerMove, PointerUp, Key, SecondDown, SecondMove, SecondUp } kind;
  Vec2 pos{};
  bool touch = false;
  KeyCode key = KeyCode::Escape;
  bool down = false;
};

struct State {
  std::vector<QueuedEvent> queue;
  std::vector<Input::PointerEvent> frameEvents;
  bool held = false, down = false, up = false, touch = false;
  Vec2 pos{0, 0};
  bool secondHeld = false, secondDown = false, secondUp = false;
  Vec2 secondPos{0, 0};
  std::array<bool, kKeys> keyHeld{}, keyDown{}, keyUp{};
  int width = 540, height = 960;
};

State& S() {
  // Built on first use, so it is ready whenever the first caller arrives.
  static State s = [] {
    State st;
    st.queue.reserve(64);
    st.frameEvents.reserve(64);
    return st;
  }();
  return s;
}

}  // namespace

bool Input::GetMouseButtonDown(int b) { return b == 0 && S().down; }
bool Input::GetMouseButton(int b) { return b == 0 && S().held; }
bool Input::GetMouseButtonUp(int b) { return b == 0 && S().up; }
Vec2 Input::mousePosition() { return S().pos; }
int Input::touchCount() {
  const State& s = S();
  // A finger still counts in the frame it lifts. The first pointer counts if it is a touch or a
  // second one is present: a mouse press alone gives 0, together with a held second pointer 2.
  const bool second = s.secondHeld || s.secondUp;
  return ((s.touch || second) && (s.held || s.up) ? 1 : 0) + (second ? 1 : 0);
}
bool Input::secondPointerHeld() { return S().secondHeld; }
Vec2 Input::secondPointerPosition() { return S().secondPos; }
bool Input::GetKeyDown(KeyCode k) { return S().keyDown[int(k)]; }
bool Input::GetKey(KeyCode k) { return S().keyHeld[int(k)]; }
bool Input::GetKeyUp(KeyCode k) { return S().keyUp[int(k)]; }

void Input::QueuePointerDown(Vec2 pos, bool touch) {
  S().queue.push_back({QueuedEvent::PointerDown, pos, touch});
}
void Input::QueuePointerMove(Vec2 pos) { S().queue.push_back({QueuedEvent::PointerMove, pos}); }
void Input::QueuePointerUp(Vec2 pos) { S().queue.push_back({QueuedEvent::PointerUp, pos}); }
void Input::QueueKey(KeyCode key, bool down) {
  QueuedEvent e{QueuedEvent::Key};
  e.key = key;
  e.down = down;
  S().queue.push_back(e);
}

void Input::QueueSecondPointerDown(Vec2 pos) { S().queue.push_back({QueuedEvent::SecondDown, pos, true}); }
void Input::QueueSecondPointerMove(Vec2 pos) { S().queue.push_back({QueuedEvent::SecondMove, pos, true}); }
void Input::QueueSecondPointerUp(Vec2 pos) { S().queue.push_back({QueuedEvent::SecondUp, pos, true}); }

const std::vector<Input::PointerEvent>& Input::FrameEvents() { return S().frameEvents; }

void Input::BeginFrame() {
  State& s = S();
  s.down = s.up = false;
  s.secondDown = s.secondUp = false;
  s.keyDown.fill(false);
  s.keyUp.fill(false);
  s.frameEvents.clear();
  // Cleared a frame after the release rather than with it, so touchCount still sees the lifting
  // finger.
  if (!s.held) s.touch = false;
  // A press and its release never land in the same frame: code that polls "went down" and "went
  // up" would otherwise miss one of them. The later event waits for the next frame, and so does
  // everything queued after it, so the order is kept.
  size_t used = 0;
  for (; used < s.queue.size(); ++used) {
    const QueuedEvent& e = s.queue[used];
    bool stop = false;
    switch (e.kind) {
      case QueuedEvent::PointerDown:
        // Queued Down, Move, Up, Down takes three frames: Down and Move, then Up, then Down.
        if (s.down || s.up) {
          stop = true;
          break;
        }
        s.down = true;
        s.held = true;
        s.touch = e.touch;
        s.pos = e.pos;
        s.frameEvents.push_back({PointerEvent::Down, e.pos});
        break;
      case QueuedEvent::PointerMove:
        s.pos = e.pos;
        s.frameEvents.push_back({PointerEvent::Move, e.pos});
        break;
      case QueuedEvent::PointerUp:
        if (s.down || s.up) {
          stop = true;
          break;
        }
        // A release without a press gives no up edge, yet still moves the pointer and appears in
        // FrameEvents.
        if (s.held) s.up = true;
        s.held = false;
        s.pos = e.pos;
        s.frameEvents.push_back({PointerEvent::Up, e.pos});
        break;
      case QueuedEvent::SecondDown:
      case QueuedEvent::SecondUp:
        // The same rule for the second finger: its press and its lift land in separate frames.
        if (s.secondDown || s.secondUp) {
          stop = true;
          break;
        }
        if (e.kind == QueuedEvent::SecondDown) {
          // Reads secondHeld before it is overwritten, so a repeated press gives no new edge. The
          // second pointer adds nothing to FrameEvents.
          s.secondDown = !s.secondHeld;
          s.secondHeld = true;
        } else {
          s.secondUp = s.secondHeld;
          s.secondHeld = false;
        }
        s.secondPos = e.pos;
        break;
      case QueuedEvent::SecondMove:
        s.secondPos = e.pos;
        break;
      case QueuedEvent::Key: {
        const int k = int(e.key);
        // Checked per key, so two different keys can change in the same frame.
        if (s.keyDown[k] || s.keyUp[k]) {
          stop = true;
          break;
        }
        if (e.down) {
          // A repeated down event for a key already held gives no new edge.
          if (!s.keyHeld[k]) s.keyDown[k] = true;
        } else if (s.keyHeld[k]) {
          s.keyUp[k] = true;
        }
        s.keyHeld[k] = e.down;
        break;
      }
    }
    // The breaks above leave only the switch. Stopping here skips the increment, so the refused
    // event stays at the front of the queue; with its edges cleared, it is accepted next frame.
    if (stop) break;
  }
  s.queue.erase(s.queue.begin(), s.queue.begin() + long(used));
}

// Drops held buttons and keys without an up edge, and a release arriving later gives none either.
// The screen size survives.
void Input::Reset() {
  State& s = S();
  int w = s.width, h = s.height;
  s.queue.clear();
  s.frameEvents.clear();
  s.held = s.down = s.up = s.touch = false;
  s.pos = {0, 0};
  s.secondHeld = s.secondDown = s.secondUp = false;
  s.secondPos = {0, 0};
  s.keyHeld.fill(false);
  s.keyDown.fill(false);
  s.keyUp.fill(false);
  s.width = w;
  s.height = h;
}

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
// Pointer positions already stored or queued are not rescaled.
void Screen::SetSize(int w, int h) {
  S().width = w;
  S().height = h;
}

}  // namespace tv
