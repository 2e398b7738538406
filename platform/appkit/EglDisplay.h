// The one EGL display of the process: Mesa's surfaceless platform, which
// needs no window system, initialised on first use and kept for the life of
// the process. Desktop OpenGL is the bound API.
#pragma once

#include <EGL/egl.h>

namespace platform {

// EGL_NO_DISPLAY when there is no usable EGL.
EGLDisplay SurfacelessDisplay();

}  // namespace platform
