// Focus changes of the browser view. The calls come with a later issue.
#pragma once

#include "include/cef_base.h"

class CefFocusHandler : public virtual CefBaseRefCounted {};
