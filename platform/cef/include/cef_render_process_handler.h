// Renderer-process hooks of the application.
#pragma once

#include "include/cef_base.h"

class CefRenderProcessHandler : public virtual CefBaseRefCounted {};
