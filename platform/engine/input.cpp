#include "platform/engine/input.h"

#include <array>

namespace tv {
namespace {

constexpr int kKeys = 8;

struct QueuedEvent {
  enum Kind { PointerDown, PointerMove, PointerUp, Key } kind;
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
  std::array<bool, kKeys> keyHeld{}, keyDown{}, keyUp{};
  int width = 540, height = 960;
};

State& S() {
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
int Input::touchCount() { return (S().touch && (S().held || S().up)) ? 1 : 0; }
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

const std::vector<Input::PointerEvent>& Input::FrameEvents() { return S().frameEvents; }

void Input::BeginFrame() {
  State& s = S();
  s.down = s.up = false;
  s.keyDown.fill(false);
  s.keyUp.fill(false);
  s.frameEvents.clear();
  if (!s.held) s.touch = false;
  for (const QueuedEvent& e : s.queue) {
    switch (e.kind) {
      case QueuedEvent::PointerDown:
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
        if (s.held) s.up = true;
        s.held = false;
        s.pos = e.pos;
        s.frameEvents.push_back({PointerEvent::Up, e.pos});
        break;
      case QueuedEvent::Key:
        if (e.down) {
          if (!s.keyHeld[int(e.key)]) s.keyDown[int(e.key)] = true;
        } else if (s.keyHeld[int(e.key)]) {
          s.keyUp[int(e.key)] = true;
        }
        s.keyHeld[int(e.key)] = e.down;
        break;
    }
  }
  s.queue.clear();
}

void Input::Reset() {
  State& s = S();
  int w = s.width, h = s.height;
  s.queue.clear();
  s.frameEvents.clear();
  s.held = s.down = s.up = s.touch = false;
  s.pos = {0, 0};
  s.keyHeld.fill(false);
  s.keyDown.fill(false);
  s.keyUp.fill(false);
  s.width = w;
  s.height = h;
}

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
void Screen::SetSize(int w, int h) {
  S().width = w;
  S().height = h;
}

}  // namespace tv
