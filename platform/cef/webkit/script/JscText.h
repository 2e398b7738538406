// Text between the framework and JavaScriptCore, as UTF-8 with its length
// (so text with NUL characters crosses whole).
#pragma once

#include <jsc/jsc.h>

#include <string>

#include "include/internal/cef_string.h"

namespace cef_webkit {

// A new string value.
JSCValue* NewString(JSCContext* js, const CefString& text);
JSCValue* NewUtf8String(JSCContext* js, const std::string& text);
// The value as script's String() gives it (empty when that throws).
std::string ReadUtf8(JSCValue* value);

}  // namespace cef_webkit
