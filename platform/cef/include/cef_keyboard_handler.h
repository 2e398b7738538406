// Key events. The calls come with a later issue.
#pragma once

#include "include/cef_base.h"

class CefKeyboardHandler : public virtual CefBaseRefCounted {};
