/*
 * Converts strings to and from JavaScriptCore values as counted UTF-8 bytes; the caller owns the
 * JSCValue that either maker returns and must unref it.
 */
#include "script/JscText.h"

namespace cef_webkit {

JSCValue* NewString(JSCContext* js, const CefString& text) {
  return NewUtf8String(js, text.ToString());
}

JSCValue* NewUtf8String(JSCContext* js, const std::string& text) {
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(js, bytes);
  g_bytes_unref(bytes);
  return value;
}

std::string ReadUtf8(JSCValue* value) {
  if (!value) return std::string();
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (!bytes) {
    // The conversion can run script, such as an object's toString, and what that threw must not
    // stay pending in the context.
    jsc_context_clear_exception(jsc_value_get_context(value));
    return std::string();
  }
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data ? data : "", data ? size : 0);
  g_bytes_unref(bytes);
  return text;
}

}  // namespace cef_webkit
