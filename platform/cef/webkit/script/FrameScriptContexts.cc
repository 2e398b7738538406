/*
 * Static entry points that turn a CefV8Context back into its ContextState and pass the work to it.
 * Create replaces a live state found for the same JSC context and installs the extensions before
 * it returns the API object. Release and Execute quietly do nothing without a live state, while
 * EvaluateAsJson reports an error text.
 */
#include "script/FrameScriptContexts.h"

#include "framework/FrameworkLog.h"
#include "script/ContextState.h"
#include "script/JscV8Context.h"

namespace cef_webkit {

namespace {

// A null context or one of another class casts to null, and a released one has no live state, so
// callers need a single null test.
std::shared_ptr<ContextState> StateOf(CefRefPtr<CefV8Context> context) {
  JscV8Context* impl = dynamic_cast<JscV8Context*>(context.get());
  return impl ? impl->LiveState() : nullptr;
}

}  // namespace

CefRefPtr<CefV8Context> FrameScriptContexts::Create(JSCContext* js, CefRefPtr<CefBrowser> browser,
                                                    CefRefPtr<CefFrame> frame) {
  std::shared_ptr<ContextState> previous = ContextState::Find(js);
  if (previous) {
    cef_framework::FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                                       "a script context made twice; the first is released");
    // Released before the new state is made, so values from the old context are already invalid
    // when the new one appears.
    previous->Release();
  }
  std::shared_ptr<ContextState> state = ContextState::Create(js, browser, frame, nullptr);
  if (!state) return nullptr;
  // No outcome is checked here: an extension that fails does not keep the context from being
  // returned.
  state->InstallExtensions();
  return state->context().get();
}

void FrameScriptContexts::Release(CefRefPtr<CefV8Context> context) {
  std::shared_ptr<ContextState> state = StateOf(context);
  if (state) state->Release();
}

CefRefPtr<CefV8Context> FrameScriptContexts::Find(JSCContext* js) {
  std::shared_ptr<ContextState> state = js ? ContextState::Find(js) : nullptr;
  return state ? state->context().get() : nullptr;
}

void FrameScriptContexts::Execute(CefRefPtr<CefV8Context> context, const std::string& code,
                                  const std::string& url, int line) {
  std::shared_ptr<ContextState> state = StateOf(context);
  if (state) state->Run(code, url, line);
}

bool FrameScriptContexts::EvaluateAsJson(CefRefPtr<CefV8Context> context,
                                         const std::string& code, std::string* out) {
  std::shared_ptr<ContextState> state = StateOf(context);
  if (!state) {
    *out = "Error: the script context is not valid";
    return false;
  }
  return state->EvaluateAsJson(code, out);
}

}  // namespace cef_webkit
