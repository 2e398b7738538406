// The window class the browser framework provides for windows that host
// its views. Programs find it by name (NSClassFromString).
#pragma once

#include "AppKit/NSWindow.h"

class UnderlayOpenGLHostingWindow : public NSWindow {};
