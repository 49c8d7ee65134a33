/*
 * Keeps a stack of full-screen overlays, a banner and one timed toast, and draws them in the order
 * banner, top overlay, toast. Coordinates have y growing upwards from the bottom edge. Pointer
 * handling and drawing share CloseRect, so the area that reacts is the one seen.
 */
#include "platform/desktop/overlay.h"

#include <algorithm>

namespace desktop {

int OverlayStack::Show(Overlay o) {
  int id = nextId_++;
  overlays_.push_back(Entry{id, std::move(o)});
  // A press begun on the overlay below must not close the new one on release.
  pressedClose_ = false;
  return id;
}

bool OverlayStack::Close(int id) {
  auto it = std::find_if(overlays_.begin(), overlays_.end(), [&](const Entry& e) { return e.id == id; });
  if (it == overlays_.end()) return false;
  // Moved out and called last, because the callback may show or close overlays, which would
  // invalidate the iterator and the entry.
  auto onClose = std::move(it->overlay.onClose);
  overlays_.erase(it);
  pressedClose_ = false;
  if (onClose) onClose();
  return true;
}

void OverlayStack::ShowToast(std::string text, float seconds) {
  toast_ = std::move(text);
  // The total is kept beside the remaining time because Draw needs the elapsed time for the
  // fade-in.
  toastLeft_ = toastTotal_ = std::max(0.1f, seconds);
}

void OverlayStack::Advance(float dt) { toastLeft_ = std::max(0.0f, toastLeft_ - dt); }

void OverlayStack::CloseRect(int w, int h, tv::Vec2& mn, tv::Vec2& mx) {
  // On a 400 x 800 screen the control is 240 x 60, from (80, 96) to (320, 156). Below 640 high the
  // 48-pixel minimum applies.
  float bw = float(w) * 0.6f, bh = std::max(48.0f, float(h) * 0.075f);
  mn = {(float(w) - bw) * 0.5f, float(h) * 0.12f};
  mx = {mn.x + bw, mn.y + bh};
}

bool OverlayStack::HandlePointer(int kind, tv::Vec2 p, int w, int h) {
  if (overlays_.empty()) return false;
  tv::Vec2 mn, mx;
  CloseRect(w, h, mn, mx);
  bool over = p.x >= mn.x && p.x < mx.x && p.y >= mn.y && p.y < mx.y;
  // Moves do not touch the flag, so sliding off the control and back before the release still
  // closes.
  if (kind == 0) pressedClose_ = over;
  if (kind == 2) {
    bool close = pressedClose_ && over;
    pressedClose_ = false;
    if (close) Close(overlays_.back().id);
  }
  // Still true when the release has just closed the last overlay, so the game does not receive the
  // end of that tap.
  return true;
}

void OverlayStack::Draw(Painter2D& p, int w, int h) const {
  const float W = float(w), H = float(h);
  if (!banner_.empty()) {
    // A dark strip with diagonal hatching and a "TEST AD" pill: plainly not a real advertisement.
    const float bh = W * 0.155f;
    p.Rect({0, 0}, {W, bh}, tv::Color(0.12f, 0.12f, 0.14f, 0.96f));
    // Starting one banner height left of the screen lets the slanted lines cover the left corner
    // too.
    for (float x = -bh; x < W; x += bh * 0.35f)
      p.Line({x, 0}, {x + bh, bh}, 2, tv::Color(1.0f, 0.78f, 0.1f, 0.12f));
    p.Rect({0, bh - 2}, {W, bh}, tv::Color(1.0f, 0.78f, 0.1f, 0.9f));
    tv::Vec2 pMin(W * 0.03f, bh * 0.25f), pMax(W * 0.25f, bh * 0.75f);
    p.RoundedRect(pMin, pMax, bh * 0.25f, tv::Color(1.0f, 0.78f, 0.1f, 1));
    p.Text("TEST AD", pMin, pMax, bh * 0.28f, tv::Color(0.15f, 0.1f, 0.05f, 1), HAlign::Center, VAlign::Middle, true);
    p.Text(banner_, {W * 0.28f, 0}, {W * 0.97f, bh}, bh * 0.22f, tv::Color(0.9f, 0.92f, 1, 1), HAlign::Left,
           VAlign::Middle);
  }
  if (!overlays_.empty()) {
    const Overlay& o = overlays_.back().overlay;
    p.VerticalGradient({0, 0}, {W, H}, tv::Color(0.08f, 0.1f, 0.2f, 0.97f), tv::Color(0.2f, 0.16f, 0.36f, 0.97f));
    // Badge.
    tv::Vec2 bMin(W * 0.5f - W * 0.18f, H * 0.86f), bMax(W * 0.5f + W * 0.18f, H * 0.86f + H * 0.05f);
    p.RoundedRect(bMin, bMax, H * 0.025f, tv::Color(1.0f, 0.78f, 0.1f, 1));
    p.Text(o.badge, bMin, bMax, H * 0.03f, tv::Color(0.15f, 0.1f, 0.05f, 1), HAlign::Center, VAlign::Middle, true);
    p.Text(o.title, {W * 0.06f, H * 0.62f}, {W * 0.94f, H * 0.78f}, H * 0.045f, tv::Colors::White, HAlign::Center,
           VAlign::Middle, true);
    p.RoundedRect({W * 0.1f, H * 0.32f}, {W * 0.9f, H * 0.6f}, 18, tv::Color(1, 1, 1, 0.1f));
    // Copied because Wrap returns a view of the painter's own buffer. The wrap width, 0.74 of the
    // screen, stays inside the 0.76 wide text box.
    const std::string body(p.Wrap(o.body, H * 0.026f, false, W * 0.74f));
    p.Text(body, {W * 0.12f, H * 0.34f}, {W * 0.88f, H * 0.58f}, H * 0.026f, tv::Color(0.9f, 0.92f, 1, 1),
           HAlign::Center, VAlign::Middle);
    tv::Vec2 mn, mx;
    CloseRect(w, h, mn, mx);
    tv::Color btn = pressedClose_ ? tv::Color(0.2f, 0.62f, 0.3f, 1) : tv::Color(0.28f, 0.8f, 0.4f, 1);
    // A darker copy 4 pixels lower shows beneath the button as its edge.
    p.RoundedRect(mn + tv::Vec2(0, -4), mx + tv::Vec2(0, -4), (mx.y - mn.y) * 0.5f, tv::Color(0.1f, 0.35f, 0.15f, 1));
    p.RoundedRect(mn, mx, (mx.y - mn.y) * 0.5f, btn);
    p.Text(o.closeLabel, mn, mx, (mx.y - mn.y) * 0.5f, tv::Colors::White, HAlign::Center, VAlign::Middle, true);
  }
  if (toastLeft_ > 0 && !toast_.empty()) {
    // For a 2.5 s toast the opacity starts at 0.2, is full after 0.12 s and falls over the last
    // 0.4 s: with 0.1 s left it is 0.25.
    float a = std::min(1.0f, toastLeft_ / 0.4f) * std::min(1.0f, (toastTotal_ - toastLeft_) / 0.15f + 0.2f);
    float size = H * 0.026f;
    tv::Vec2 ext = p.font().Measure(toast_, size, false);
    float pw = std::min(W * 0.9f, ext.x + size * 2.0f), ph = ext.y + size * 1.0f;
    tv::Vec2 mn((W - pw) * 0.5f, H * 0.14f), mx(mn.x + pw, mn.y + ph);
    p.RoundedRect(mn, mx, ph * 0.5f, tv::Color(0.1f, 0.1f, 0.12f, 0.85f * a));
    p.Text(toast_, mn, mx, size, tv::Color(1, 1, 1, a), HAlign::Center, VAlign::Middle);
  }
}

}  // namespace desktop
