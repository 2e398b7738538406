/*
 * Turns a zero-terminated attribute list into an EGL config for desktop OpenGL on pbuffers, with 8
 * bits for each colour and for alpha. Of the list only the depth size has an effect; the depth
 * that was really found ends up in depth_size_.
 */
#include "AppKit/NSOpenGLPixelFormat.h"

#include <EGL/egl.h>

#include <vector>

#include "EglDisplay.h"
#include "PlatformLog.h"

namespace {

// Attributes followed by a value.
bool TakesValue(NSOpenGLPixelFormatAttribute attribute) {
  // The value after these must be skipped, or it would be read as an attribute, and a value of 0
  // would end the list early.
  return attribute == NSOpenGLPFAColorSize || attribute == NSOpenGLPFAAlphaSize ||
         attribute == NSOpenGLPFADepthSize;
}

// A depth buffer of at least `wanted` bits, or the deepest there is below it.
EGLConfig ChooseConfig(EGLDisplay display, EGLint wanted_depth, EGLint* depth_out) {
  // A wish for 32 bits tries 32, 24, 16, 8 and 0 in turn and stops at the first depth that has a
  // config.
  for (EGLint depth = wanted_depth; depth >= 0; depth = depth > 24 ? 24 : depth - 8) {
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,   EGL_RED_SIZE,    8,
                                 EGL_GREEN_SIZE,   8,               EGL_BLUE_SIZE,
                                 8,                EGL_ALPHA_SIZE,  8,
                                 EGL_DEPTH_SIZE,   depth,           EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, attributes, &config, 1, &count) && count == 1) {
      eglGetConfigAttrib(display, config, EGL_DEPTH_SIZE, depth_out);
      return config;
    }
    if (depth == 0) break;
  }
  return nullptr;
}

}  // namespace

NSOpenGLPixelFormat* NSOpenGLPixelFormat::initWithAttributes(
    const NSOpenGLPixelFormatAttribute* attributes) {
  EGLint depth = 0;
  for (const NSOpenGLPixelFormatAttribute* at = attributes; at != nullptr && *at != 0; ++at) {
    if (!TakesValue(*at)) continue;
    // When the depth size is given more than once, the last value wins.
    if (*at == NSOpenGLPFADepthSize) depth = static_cast<EGLint>(at[1]);
    ++at;
  }
  EGLDisplay display = platform::SurfacelessDisplay();
  EGLConfig config =
      display == EGL_NO_DISPLAY ? nullptr : ChooseConfig(display, depth, &depth_size_);
  if (config == nullptr) {
    platform::LogPlatformError("AppKit", "no OpenGL pixel format fits");
    // As the object releases itself here, the caller must not use it after a null result.
    release();
    return nullptr;
  }
  display_ = display;
  config_ = config;
  return this;
}
