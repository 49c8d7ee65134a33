#pragma once
// Front-end overlays drawn over the game: full-screen overlays (test ads: a clearly labelled panel
// with a title, a body and a close control) and toasts (a short message near the bottom that fades
// out). While an overlay shows, it takes every pointer event: the game beneath sees none, and a tap
// on the close control closes it and runs its onClose.

#include <deque>
#include <functional>
#include <string>

#include "platform/desktop/painter2d.h"
#include "platform/engine/math.h"

namespace desktop {

struct Overlay {
  std::string title = "Test Ad";
  std::string body;
  std::function<void()> onClose;
  std::string closeLabel = "Close";
  // Shown at the top of the panel so nobody mistakes it for a real advertisement.
  std::string badge = "TEST AD";
};

class OverlayStack {
 public:
  // Shows an overlay on top of any others; returns its id.
  int Show(Overlay overlay);
  // Closes one overlay (running its onClose); false when no such overlay is open.
  bool Close(int id);
  bool empty() const { return overlays_.empty(); }
  size_t size() const { return overlays_.size(); }
  const Overlay* top() const { return overlays_.empty() ? nullptr : &overlays_.back().overlay; }

  // A test banner strip along the bottom (empty: none). It takes no pointer events.
  void SetBanner(std::string text) { banner_ = std::move(text); }
  const std::string& banner() const { return banner_; }

  // A toast for `seconds` of real time; a new one replaces the one showing.
  void ShowToast(std::string text, float seconds = 2.5f);
  const std::string& toastText() const { return toast_; }
  bool toastVisible() const { return toastLeft_ > 0; }
  void Advance(float realSeconds);

  // Pointer events in logical pixels (kind: 0 down, 1 move, 2 up). Returns true when an overlay took
  // it. A close happens on a release over the close control that was also pressed there.
  bool HandlePointer(int kind, tv::Vec2 p, int screenWidth, int screenHeight);

  // Where the close control of the top overlay is, in logical pixels (min, max).
  static void CloseRect(int screenWidth, int screenHeight, tv::Vec2& min, tv::Vec2& max);

  void Draw(Painter2D& p, int screenWidth, int screenHeight) const;

 private:
  struct Entry {
    int id;
    Overlay overlay;
  };
  std::deque<Entry> overlays_;
  int nextId_ = 1;
  bool pressedClose_ = false;
  std::string toast_;
  std::string banner_;
  float toastLeft_ = 0, toastTotal_ = 0;
};

}  // namespace desktop
