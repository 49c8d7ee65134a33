#pragma once
// Pointer and key input for one frame. Front-ends, scenarios and tests queue raw events; the engine
// applies them at the input phase of the next frame, so game code sees the same thing from a real
// window, a script or a test. A press and its release never land in the same frame: when both are
// queued together the release (and what follows it) waits for the next frame.
//
// Screen coordinates are pixels with the origin at the bottom-left, y up.

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/engine/math.h"

namespace tv {

enum class KeyCode { Escape, Space, Return, Left, Right, Up, Down, Home };

class Input {
 public:
  // Game-facing queries (button 0 is the primary pointer: left mouse or the first touch).
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  static Vec2 mousePosition();
  // Fingers on the screen this frame, counting one lifted in it. A second pointer makes it a
  // touch screen, so with one down the primary pointer counts as a finger too.
  static int touchCount();
  // The second finger, seen only through touchCount() and these (scripted two-finger input).
  static bool secondPointerHeld();
  static Vec2 secondPointerPosition();
  static bool GetKeyDown(KeyCode key);
  static bool GetKey(KeyCode key);
  static bool GetKeyUp(KeyCode key);

  // Event feeding. Safe from the main thread; applied at the next frame's input phase.
  static void QueuePointerDown(Vec2 pos, bool touch = false);
  static void QueuePointerMove(Vec2 pos);
  static void QueuePointerUp(Vec2 pos);
  static void QueueKey(KeyCode key, bool down);
  static void QueueSecondPointerDown(Vec2 pos);
  static void QueueSecondPointerMove(Vec2 pos);
  static void QueueSecondPointerUp(Vec2 pos);

  struct PointerEvent {
    enum Kind { Down, Move, Up } kind;
    Vec2 pos;
  };
  // The pointer events applied this frame, in order (the UI router reads these).
  static const std::vector<PointerEvent>& FrameEvents();

  // Engine side.
  static void BeginFrame();
  static void Reset();
};

// Screen size in pixels (portrait by default). Front-ends set it from the window.
class Screen {
 public:
  static int width();
  static int height();
  static void SetSize(int w, int h);
};

}  // namespace tv
