// Script contexts of frame documents over JavaScriptCore: the CefV8* objects
// of a document live in the CefV8Context made here over the document's JSC
// context. Used in the engine's web processes (one context per frame
// document, made at window-object-cleared) and by tests over a JSC context of
// their own. Renderer main thread only.
#pragma once

#include <jsc/jsc.h>

#include <string>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_v8.h"

namespace cef_webkit {

class FrameScriptContexts {
 public:
  // A context over `js` that reports `browser` and `frame`. Every extension
  // registered with CefRegisterExtension so far is installed in it before any
  // page script runs (its `native function X();` declarations bound to the
  // extension's handler). Valid until Release.
  static CefRefPtr<CefV8Context> Create(JSCContext* js, CefRefPtr<CefBrowser> browser,
                                        CefRefPtr<CefFrame> frame);
  // The context and every value made in it become invalid (IsValid false);
  // their JSC objects are let go.
  static void Release(CefRefPtr<CefV8Context> context);
  // The live context made over `js`, or null.
  static CefRefPtr<CefV8Context> Find(JSCContext* js);

  // Runs page code in the context as the page's own script would run.
  static void Execute(CefRefPtr<CefV8Context> context, const std::string& code,
                      const std::string& url, int line);
  // Evaluates `code`; true with its value as JSON in `out`, or false with the
  // exception's text.
  static bool EvaluateAsJson(CefRefPtr<CefV8Context> context, const std::string& code,
                             std::string* out);
};

}  // namespace cef_webkit
