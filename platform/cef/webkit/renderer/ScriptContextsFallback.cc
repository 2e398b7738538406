// Until the script area over JavaScriptCore is linked in, frames get no
// CefV8Context: weak definitions that the script area's own replace.
#include "script/FrameScriptContexts.h"

namespace cef_webkit {

__attribute__((weak)) CefRefPtr<CefV8Context> FrameScriptContexts::Create(
    JSCContext*, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {
  return nullptr;
}

__attribute__((weak)) void FrameScriptContexts::Release(CefRefPtr<CefV8Context>) {}

__attribute__((weak)) CefRefPtr<CefV8Context> FrameScriptContexts::Find(JSCContext*) {
  return nullptr;
}

__attribute__((weak)) void FrameScriptContexts::Execute(CefRefPtr<CefV8Context>,
                                                        const std::string&, const std::string&,
                                                        int) {}

__attribute__((weak)) bool FrameScriptContexts::EvaluateAsJson(CefRefPtr<CefV8Context>,
                                                               const std::string&,
                                                               std::string* out) {
  if (out) *out = "no script area";
  return false;
}

}  // namespace cef_webkit
