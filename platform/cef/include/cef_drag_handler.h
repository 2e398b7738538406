// Drag and drop. The calls come with a later issue.
#pragma once

#include "include/cef_base.h"

class CefDragHandler : public virtual CefBaseRefCounted {};
