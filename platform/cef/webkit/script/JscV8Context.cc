/*
 * Answers the API's context calls through a weak reference, so a held context object does not keep
 * its ContextState alive. Most calls lock that reference first and return null or false when the
 * state is gone or released. Enter and Exit push and pop this object on the ContextStack and must
 * nest, innermost first.
 */
#include "script/JscV8Context.h"

#include "framework/FrameworkLog.h"
#include "script/ContextStack.h"
#include "script/ContextState.h"
#include "script/JscV8Exception.h"
#include "script/JscV8Value.h"

namespace cef_webkit {

std::shared_ptr<ContextState> JscV8Context::LiveState() {
  // Script values hold shared references to the state, so it can still exist after its release;
  // the valid() test rejects it then.
  std::shared_ptr<ContextState> state = state_.lock();
  return state && state->valid() ? state : nullptr;
}

bool JscV8Context::IsValid() { return LiveState() != nullptr; }

CefRefPtr<CefBrowser> JscV8Context::GetBrowser() {
  std::shared_ptr<ContextState> state = LiveState();
  return state ? state->browser() : nullptr;
}

CefRefPtr<CefFrame> JscV8Context::GetFrame() {
  std::shared_ptr<ContextState> state = LiveState();
  return state ? state->frame() : nullptr;
}

CefRefPtr<CefV8Value> JscV8Context::GetGlobal() {
  std::shared_ptr<ContextState> state = LiveState();
  ContextState::Scope scope(state.get(), "CefV8Context::GetGlobal");
  // This relies on a Scope over a null state testing false, since state->js() would otherwise
  // dereference null.
  if (!scope) return nullptr;
  JSCValue* global = jsc_context_get_global_object(state->js());
  CefRefPtr<CefV8Value> value = state->MakeValue(global);
  g_object_unref(global);
  return value;
}

bool JscV8Context::Enter() {
  std::shared_ptr<ContextState> state = LiveState();
  if (!state || !state->Usable("CefV8Context::Enter")) return false;
  return ContextStack::Push(this);
}

bool JscV8Context::Exit() {
  // No live state is asked for, so a context released between Enter and Exit can still be popped.
  if (!ContextStack::Pop(this)) {
    cef_framework::FrameworkLog::Write(
        LOGSEVERITY_WARNING, __FILE__, __LINE__,
        "CefV8Context::Exit for a context that is not the innermost one");
    return false;
  }
  return true;
}

bool JscV8Context::IsSame(CefRefPtr<CefV8Context> that) { return that.get() == this; }

bool JscV8Context::Eval(const CefString& code, const CefString& script_url, int start_line,
                        CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) {
  // Both results are cleared first, so a failure never leaves the caller's earlier objects in
  // them.
  retval = nullptr;
  exception = nullptr;
  std::shared_ptr<ContextState> state = LiveState();
  if (!state || !state->Usable("CefV8Context::Eval")) {
    JscV8Exception::Details details;
    details.message = "Uncaught Error: the script context is not valid";
    // The line number stays 0, meaning unknown, because no code ran.
    details.resource_name = script_url.ToString();
    exception = new JscV8Exception(details);
    return false;
  }
  return state->Eval(code.ToString(), script_url.ToString(), start_line, &retval, &exception);
}

}  // namespace cef_webkit
