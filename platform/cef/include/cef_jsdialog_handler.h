// Page dialogs (alert, confirm, prompt). The calls come with a later issue.
#pragma once

#include "include/cef_base.h"

class CefJSDialogHandler : public virtual CefBaseRefCounted {};
