/*
 * Forwards the API's context calls to the script world behind the context. A call that needs the
 * world first turns the weak state_ into a strong reference through LiveState, so the state object
 * stays in memory until the call returns, and gives a default result once the world is disposed.
 * Calls that reach the heap also ask Usable, which refuses other threads. Enter and Exit move the
 * context on and off ContextStack, whose top V8Factory takes as the current context.
 */
#include "framework/script/V8ContextImpl.h"

#include "framework/FrameworkLog.h"
#include "framework/script/ContextStack.h"
#include "framework/script/ScriptWorldState.h"
#include "framework/script/V8ExceptionImpl.h"
#include "framework/script/V8ValueImpl.h"

namespace cef_framework {

std::shared_ptr<ScriptWorldState> V8ContextImpl::LiveState() {
  std::shared_ptr<ScriptWorldState> state = state_.lock();
  return state && !state->disposed() ? state : nullptr;
}

bool V8ContextImpl::IsValid() { return LiveState() != nullptr; }

CefRefPtr<CefBrowser> V8ContextImpl::GetBrowser() {
  std::shared_ptr<ScriptWorldState> state = LiveState();
  return state ? state->browser() : nullptr;
}

CefRefPtr<CefFrame> V8ContextImpl::GetFrame() {
  std::shared_ptr<ScriptWorldState> state = LiveState();
  return state ? state->frame() : nullptr;
}

CefRefPtr<CefV8Value> V8ContextImpl::GetGlobal() {
  std::shared_ptr<ScriptWorldState> state = LiveState();
  if (!state || !state->Usable("GetGlobal")) return nullptr;
  duk_context* ctx = state->ctx();
  duk_push_global_object(ctx);
  CefRefPtr<CefV8Value> global = state->MakeValue(-1);
  // MakeValue leaves its operand on the stack, so the global object has to be popped here.
  duk_pop(ctx);
  return global;
}

bool V8ContextImpl::Enter() {
  std::shared_ptr<ScriptWorldState> state = LiveState();
  if (!state || !state->Usable("Enter")) return false;
  return ContextStack::Push(this);
}

bool V8ContextImpl::Exit() {
  // LiveState is not asked first: a context whose world was disposed while it was entered can
  // still leave the stack.
  if (!ContextStack::Pop(this)) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "CefV8Context::Exit for a context that is not the innermost one");
    return false;
  }
  return true;
}

bool V8ContextImpl::IsSame(CefRefPtr<CefV8Context> that) { return that.get() == this; }

bool V8ContextImpl::Eval(const CefString& code, const CefString& script_url, int start_line,
                         CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) {
  retval = nullptr;
  exception = nullptr;
  std::shared_ptr<ScriptWorldState> state = LiveState();
  if (!state || !state->Usable("Eval")) {
    // No script ran, so the exception is built by hand, with an empty source line and line number
    // 0.
    exception = new V8ExceptionImpl({"Uncaught Error: the script context is not valid", "",
                                     script_url.ToString(), 0});
    return false;
  }
  CefRefPtr<V8ExceptionImpl> thrown;
  CefRefPtr<V8ValueImpl> value;
  const bool ok = state->Eval(code.ToString(), script_url.ToString(), start_line, &value, &thrown);
  retval = value.get();
  exception = thrown.get();
  return ok;
}

}  // namespace cef_framework
