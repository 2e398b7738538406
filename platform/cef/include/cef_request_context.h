// The context that browsers load in. One global context for now.
#pragma once

#include "include/cef_base.h"

class CefRequestContext : public virtual CefBaseRefCounted {};
