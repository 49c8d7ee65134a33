/*
 * Owns a framebuffer with multisampled colour and depth-stencil storage, rebuilt when the size
 * changes. A frame calls Bind, draws, then calls Resolve, which belongs only after a Bind that
 * returned true. The GL context must be current throughout, also at destruction.
 */
#include "platform/desktop/multisample_target.h"

#include "platform/desktop/gl_api.h"
#include "platform/engine/log.h"

namespace desktop {

MultisampleTarget::~MultisampleTarget() { Release(); }

void MultisampleTarget::Release() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (colour_) glDeleteRenderbuffers(1, &colour_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  // Zeroed names let Release run again after a failure, on a resize or in the destructor.
  framebuffer_ = colour_ = depth_ = 0;
}

bool MultisampleTarget::Bind(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  if (width != width_ || height != height_) {
    Release();
    width_ = width;
    height_ = height;
    // A new size gets a fresh try; at an unchanged size the failure stands, so the allocation and
    // the warning do not repeat each frame.
    failed_ = false;
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // The sample count must equal the colour buffer's, or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      tv::Log::Warn("desktop: no {}-sample target of {}x{} (status 0x{:x}); drawing without anti-aliasing",
                    samples_, width, height, unsigned(status));
      Release();
      failed_ = true;
    }
  }
  if (failed_) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return true;
}

void MultisampleTarget::Resolve() {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Blits obey the scissor, so a rectangle left from drawing would cut the copy.
  glDisable(GL_SCISSOR_TEST);
  // Resolving needs source and destination rectangles of the same size; depth is not copied.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace desktop
