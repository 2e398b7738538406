// Windowless painting. The calls come with a later issue.
#pragma once

#include "include/cef_base.h"

class CefRenderHandler : public virtual CefBaseRefCounted {};
