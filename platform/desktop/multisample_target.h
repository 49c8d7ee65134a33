#pragma once
// A multisampled off-screen colour and depth buffer the frame is drawn into, resolved into the
// window's own (single-sampled) back buffer when the frame is done. It follows the drawable's size:
// Bind makes it anew when the size changed.

namespace desktop {

class MultisampleTarget {
 public:
  explicit MultisampleTarget(int samples) : samples_(samples) {}
  ~MultisampleTarget();
  MultisampleTarget(const MultisampleTarget&) = delete;
  MultisampleTarget& operator=(const MultisampleTarget&) = delete;

  // Draws go to the target from here on. Returns false, leaving the window's buffer bound, when the
  // driver cannot make a target of this size and sample count (the frame is then drawn without).
  bool Bind(int width, int height);
  // Resolves the samples into the window's back buffer, which is bound afterwards.
  void Resolve();
  int samples() const { return samples_; }

 private:
  void Release();

  int samples_;
  int width_ = 0, height_ = 0;
  unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
  bool failed_ = false;  // for this size
};

}  // namespace desktop
