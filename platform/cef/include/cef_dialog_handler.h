// File dialogs. The calls come with a later issue.
#pragma once

#include "include/cef_base.h"

class CefDialogHandler : public virtual CefBaseRefCounted {};
