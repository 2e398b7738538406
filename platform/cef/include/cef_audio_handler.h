// Page audio streams. The calls come with a later issue.
#pragma once

#include "include/cef_base.h"

class CefAudioHandler : public virtual CefBaseRefCounted {};
