// Printing hooks of the application; the framework does not print here.
#pragma once

#include "include/cef_base.h"

class CefPrintHandler : public virtual CefBaseRefCounted {};
