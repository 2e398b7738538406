// CefListValue arguments as the GVariant of a WebKitUserMessage, both ways.
// Each value is one variant: null is an empty maybe, bool "b", int "i",
// double "d", string "s", binary "ay", dictionary "a{sv}", list "av". Any
// thread; the values are not shared.
#pragma once

#include <glib.h>

#include "include/cef_values.h"

namespace cef_webkit {

// A floating "av" reference.
GVariant* ListToVariant(CefRefPtr<CefListValue> list);
// Null when `variant` is not an "av" of values written by ListToVariant.
CefRefPtr<CefListValue> ListFromVariant(GVariant* variant);

}  // namespace cef_webkit
