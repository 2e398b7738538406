/*
 * Draws OpenGL into an offscreen EGL pbuffer and copies finished frames to memory, where a view
 * can paint them. setView and SetDrawableSize only mark the surface as outdated;
 * makeCurrentContext brings it up to date through EnsureSurface and then binds it. flushBuffer
 * binds the context for a moment, reads the pixels back, restores the earlier binding and calls
 * the present handler. The current context and the readback switch are shared by all contexts.
 */
#include "AppKit/NSOpenGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <string>

#include "AppKit/NSOpenGLPixelFormat.h"
#include "AppKit/NSOpenGLView.h"
#include "OpenGL/gl.h"
#include "PlatformLog.h"

namespace {

// Not retained; the destructor clears it so that it cannot point to a dead context.
NSOpenGLContext* g_current = nullptr;
bool g_readback = true;

// The current EGL binding, put back after a flush made another current.
struct SavedBinding {
  // These initializers run on construction, so the object must exist before the next
  // eglMakeCurrent.
  EGLDisplay display = eglGetCurrentDisplay();
  EGLContext context = eglGetCurrentContext();
  EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
  EGLSurface read = eglGetCurrentSurface(EGL_READ);
  void Restore() const {
    // With nothing bound before, there is no saved display to use, so the binding made since is
    // released through its own display.
    if (context == EGL_NO_CONTEXT || display == EGL_NO_DISPLAY) {
      EGLDisplay any = eglGetCurrentDisplay();
      if (any != EGL_NO_DISPLAY) eglMakeCurrent(any, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      return;
    }
    eglMakeCurrent(display, draw, read, context);
  }
};

}  // namespace

NSOpenGLContext::~NSOpenGLContext() {
  if (g_current == this) clearCurrentContext();
  // The display needed to destroy the surface and the context comes from the format, so the format
  // is released last. It is null when initialization failed.
  if (format_ != nullptr) {
    auto display = static_cast<EGLDisplay>(format_->Display());
    if (surface_ != nullptr) eglDestroySurface(display, static_cast<EGLSurface>(surface_));
    if (context_ != nullptr) eglDestroyContext(display, static_cast<EGLContext>(context_));
    format_->release();
  }
}

NSOpenGLContext* NSOpenGLContext::initWithFormat_shareContext(NSOpenGLPixelFormat* format,
                                                              NSOpenGLContext* share) {
  if (format == nullptr) {
    // A failed init gives up the object itself, so callers must go on with the returned pointer
    // only.
    release();
    return nullptr;
  }
  auto display = static_cast<EGLDisplay>(format->Display());
  // The fixed-function pipeline needs the compatibility profile.
  const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  EGLContext shared = share != nullptr ? static_cast<EGLContext>(share->context_) : EGL_NO_CONTEXT;
  EGLContext made = eglCreateContext(display, static_cast<EGLConfig>(format->Config()), shared,
                                     attributes);
  if (made == EGL_NO_CONTEXT) {
    platform::LogPlatformError("AppKit", "no OpenGL context (error " +
                                             std::to_string(eglGetError()) + ")");
    release();
    return nullptr;
  }
  // The members are set only on success; until then the destructor finds no format and skips the
  // EGL calls.
  format_ = static_cast<NSOpenGLPixelFormat*>(format->retain());
  context_ = made;
  return this;
}

void NSOpenGLContext::setView(NSView* view) {
  // The view is not retained; NSOpenGLView owns its context, and a reference back would keep both
  // alive.
  view_ = view;
  needs_update_ = true;
}

void NSOpenGLContext::SetDrawableSize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  needs_update_ = true;
}

bool NSOpenGLContext::EnsureSurface() {
  if (needs_update_) {
    // An NSOpenGLView decides the size itself and overrides what SetDrawableSize stored; that size
    // counts only without such a view.
    if (auto* gl_view = dynamic_cast<NSOpenGLView*>(view_)) {
      const NSSize size = gl_view->DrawableSize();
      width_ = static_cast<int>(size.width);
      height_ = static_cast<int>(size.height);
    }
    needs_update_ = false;
  }
  // A pbuffer of no size cannot be made: the smallest stands in.
  const int width = width_ > 0 ? width_ : 1;
  const int height = height_ > 0 ? height_ : 1;
  // The clamped size is compared, so a 0x0 view keeps its 1x1 surface instead of making a new one
  // on each call.
  if (surface_ != nullptr && width == surface_width_ && height == surface_height_) return true;
  auto display = static_cast<EGLDisplay>(format_->Display());
  const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface made =
      eglCreatePbufferSurface(display, static_cast<EGLConfig>(format_->Config()), attributes);
  // The old surface and its recorded size stay as they were, so the next call sees the mismatch
  // and tries again.
  if (made == EGL_NO_SURFACE) {
    platform::LogPlatformError("AppKit", "no drawable of " + std::to_string(width) + "x" +
                                             std::to_string(height));
    return false;
  }
  EGLSurface old = static_cast<EGLSurface>(surface_);
  surface_ = made;
  surface_width_ = width;
  surface_height_ = height;
  if (old != nullptr) {
    // If the old surface is being drawn to, the new one is bound in its place first, so that later
    // drawing reaches it.
    if (eglGetCurrentSurface(EGL_DRAW) == old) {
      eglMakeCurrent(display, made, made, static_cast<EGLContext>(context_));
    }
    eglDestroySurface(display, old);
  }
  return true;
}

void NSOpenGLContext::makeCurrentContext() {
  if (!EnsureSurface()) return;
  auto surface = static_cast<EGLSurface>(surface_);
  if (!eglMakeCurrent(static_cast<EGLDisplay>(format_->Display()), surface, surface,
                      static_cast<EGLContext>(context_))) {
    platform::LogPlatformError("AppKit", "the OpenGL context cannot be made current");
    return;
  }
  g_current = this;
}

void NSOpenGLContext::clearCurrentContext() {
  EGLDisplay display = eglGetCurrentDisplay();
  if (display != EGL_NO_DISPLAY) {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  g_current = nullptr;
}

NSOpenGLContext* NSOpenGLContext::currentContext() { return g_current; }

void NSOpenGLContext::SetReadbackEnabled(bool enabled) { g_readback = enabled; }

void NSOpenGLContext::flushBuffer() {
  // The surface first appears in makeCurrentContext; before that there is nothing to present.
  if (surface_ == nullptr) return;
  ++flushes_;
  // Presenting needs the context whether or not the caller left it current.
  const SavedBinding saved;
  NSOpenGLContext* was_current = g_current;
  auto surface = static_cast<EGLSurface>(surface_);
  eglMakeCurrent(static_cast<EGLDisplay>(format_->Display()), surface, surface,
                 static_cast<EGLContext>(context_));
  if (g_readback) {
    ReadBack();
  } else {
    // Without readback the drawing is still completed, but LastFrame keeps its earlier content.
    glFinish();
  }
  saved.Restore();
  g_current = was_current;
  // Called last, so the handler finds the caller's binding restored and, with readback on, the new
  // frame in place.
  if (on_present_) on_present_();
}

void NSOpenGLContext::ReadBack() {
  const int width = surface_width_;
  const int height = surface_height_;
  const size_t row = static_cast<size_t>(width) * 4;
  rows_.resize(row * static_cast<size_t>(height));
  // Tight packing makes each row exactly width * 4 bytes; other settings left by the program could
  // write past the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // This format packs each pixel as a native 32-bit word with alpha on top, the layout of Cairo's
  // ARGB32 that the view paints from.
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows_.data());
  // OpenGL's rows run from the bottom.
  frame_.resize(rows_.size());
  // With a height of 3, row 0 of the frame comes from row 2 of the read pixels, and row 2 from row
  // 0.
  for (int y = 0; y < height; ++y) {
    std::memcpy(&frame_[row * static_cast<size_t>(y)],
                &rows_[row * static_cast<size_t>(height - 1 - y)], row);
  }
  frame_width_ = width;
  frame_height_ = height;
}

const std::vector<uint8_t>& NSOpenGLContext::LastFrame(int* width, int* height) const {
  *width = frame_width_;
  *height = frame_height_;
  // The reference is to the live buffer, which the next flush with readback overwrites.
  return frame_;
}
