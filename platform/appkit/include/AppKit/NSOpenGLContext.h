// An OpenGL context: a desktop compatibility-profile EGL context drawing into
// a pbuffer the size of its view's drawable. `flushBuffer` presents the
// drawn frame (read back, rows top first) to the view's widget, with or
// without the context current. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Foundation/NSObject.h"

class NSOpenGLPixelFormat;
class NSView;

class NSOpenGLContext : public NSObject {
 public:
  ~NSOpenGLContext() override;

  // Nil (after releasing this) when the context cannot be made.
  NSOpenGLContext* initWithFormat_shareContext(NSOpenGLPixelFormat* format,
                                               NSOpenGLContext* share);

  // Makes this context current, with a drawable of the view's size.
  void makeCurrentContext();
  static void clearCurrentContext();
  static NSOpenGLContext* currentContext();
  // Presents the frame drawn since the last flush.
  void flushBuffer();
  // The drawable follows the view's size at the next makeCurrentContext.
  void update() { needs_update_ = true; }

  NSView* view() const { return view_; }
  void setView(NSView* view);

  // Test hooks.
  // The last presented frame: width x height pixels of B, G, R, A bytes,
  // rows from the top. Empty before the first flush.
  const std::vector<uint8_t>& LastFrame(int* width, int* height) const;
  uint64_t Flushes() const { return flushes_; }
  // Benchmarks time drawing without the read-back of each presented frame.
  static void SetReadbackEnabled(bool enabled);
  // The drawable's size in pixels; a view-less context uses it as given.
  void SetDrawableSize(int width, int height);
  int DrawableWidth() const { return width_; }
  int DrawableHeight() const { return height_; }
  // Called after each presented frame (the view redraws its widget).
  void SetPresentHandler(std::function<void()> handler) { on_present_ = std::move(handler); }

 private:
  bool EnsureSurface();
  void ReadBack();

  NSOpenGLPixelFormat* format_ = nullptr;  // retained
  NSView* view_ = nullptr;                 // not retained: the view owns the context
  void* context_ = nullptr;                // EGLContext
  void* surface_ = nullptr;                // EGLSurface (pbuffer)
  int width_ = 0;
  int height_ = 0;
  int surface_width_ = 0;
  int surface_height_ = 0;
  bool needs_update_ = true;
  uint64_t flushes_ = 0;
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> rows_;
  int frame_width_ = 0;
  int frame_height_ = 0;
  std::function<void()> on_present_;
};
