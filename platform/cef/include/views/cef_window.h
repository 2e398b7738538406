// A top-level window of the framework's own window toolkit. This platform
// has none: the type exists for the interfaces that carry one (always null).
#pragma once

#include "include/cef_base.h"

class CefWindow : public virtual CefBaseRefCounted {};
