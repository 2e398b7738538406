// Downloads. The calls come with a later issue.
#pragma once

#include "include/cef_base.h"

class CefDownloadHandler : public virtual CefBaseRefCounted {};
