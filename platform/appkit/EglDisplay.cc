/*
 * Makes the display inside a static's initialiser, so concurrent first callers wait for a single
 * attempt, and its outcome, failure included, is what later calls get.
 */
#include "EglDisplay.h"

#include <EGL/eglext.h>

#include <string>

#include "PlatformLog.h"

namespace platform {

EGLDisplay SurfacelessDisplay() {
  static const EGLDisplay display = [] {
    EGLDisplay made =
        eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    // eglInitialize is skipped when there is no display to initialise.
    if (made == EGL_NO_DISPLAY || !eglInitialize(made, &major, &minor)) {
      LogPlatformError("AppKit", "no surfaceless EGL display (error " +
                                     std::to_string(eglGetError()) + ")");
      return EGL_NO_DISPLAY;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
      LogPlatformError("AppKit", "EGL offers no desktop OpenGL");
      return EGL_NO_DISPLAY;
    }
    return made;
  }();
  return display;
}

}  // namespace platform
