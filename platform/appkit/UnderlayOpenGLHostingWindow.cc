#include "AppKit/UnderlayOpenGLHostingWindow.h"

#include "Foundation/NSClassObject.h"

namespace {

// Registered here until the framework stand-in registers it itself.
[[maybe_unused]] const bool g_registered = [] {
  platform::RegisterClass<NSWindow>("NSWindow");
  platform::RegisterClass<UnderlayOpenGLHostingWindow>("UnderlayOpenGLHostingWindow");
  return true;
}();

}  // namespace
