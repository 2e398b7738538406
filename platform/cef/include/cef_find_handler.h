// Find-in-page results. The calls come with a later issue.
#pragma once

#include "include/cef_base.h"

class CefFindHandler : public virtual CefBaseRefCounted {};
