// A pixel format chosen from an attribute list: an EGL configuration of the
// surfaceless Mesa display that can draw desktop OpenGL into a pbuffer.
// Attributes it does not know are skipped with their value; sizes are
// minimums, as the platform takes them.
#pragma once

#include <cstdint>

#include "Foundation/NSObject.h"

typedef uint32_t NSOpenGLPixelFormatAttribute;
enum : NSOpenGLPixelFormatAttribute {
  NSOpenGLPFADoubleBuffer = 5,
  NSOpenGLPFAColorSize = 8,
  NSOpenGLPFAAlphaSize = 11,
  NSOpenGLPFADepthSize = 12,
};

class NSOpenGLPixelFormat : public NSObject {
 public:
  // Nil (after releasing this) when no configuration fits or there is no
  // OpenGL at all.
  NSOpenGLPixelFormat* initWithAttributes(const NSOpenGLPixelFormatAttribute* attributes);

  // The EGL configuration and display (EGLConfig, EGLDisplay).
  void* Config() const { return config_; }
  void* Display() const { return display_; }
  int DepthSize() const { return depth_size_; }

 private:
  void* config_ = nullptr;
  void* display_ = nullptr;
  int depth_size_ = 0;
};
