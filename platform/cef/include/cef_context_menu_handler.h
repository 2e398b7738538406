// Context menus. The calls come with a later issue.
#pragma once

#include "include/cef_base.h"

class CefContextMenuHandler : public virtual CefBaseRefCounted {};
