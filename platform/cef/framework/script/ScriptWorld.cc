/*
 * Forwards the public world interface to a shared ScriptWorldState, which does the work and owns
 * the heap. The split lets the state outlive this object for a while, for instance when a timer
 * callback that is still running destroys the world.
 */
#include "framework/script/ScriptWorld.h"

#include "framework/plugin/EmbedScript.h"
#include "framework/script/ScriptWorldState.h"
#include "framework/script/V8ContextImpl.h"
#include "framework/script/V8ExceptionImpl.h"
#include "framework/script/V8ValueImpl.h"

namespace cef_framework {

std::unique_ptr<ScriptWorld> ScriptWorld::Create(PageHost* host, CefRefPtr<CefBrowser> browser,
                                                 CefRefPtr<CefFrame> frame) {
  std::shared_ptr<ScriptWorldState> state =
      ScriptWorldState::Create(host, std::move(browser), std::move(frame));
  if (!state) return nullptr;
  std::unique_ptr<ScriptWorld> world(new ScriptWorld());
  world->state_ = std::move(state);
  return world;
}

// Dropping the pointer would not be enough, since a firing timer may still share the state.
// Dispose ends the world now.
ScriptWorld::~ScriptWorld() { Dispose(); }

CefRefPtr<CefV8Context> ScriptWorld::context() { return state_->context().get(); }

bool ScriptWorld::Eval(const std::string& code, const std::string& script_url, int start_line,
                       CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) {
  // The state fills pointers to the implementation classes, which are then converted to the public
  // types. If the state refuses the call, for instance after Dispose, both outputs end up null and
  // the result is false.
  CefRefPtr<V8ValueImpl> value;
  CefRefPtr<V8ExceptionImpl> thrown;
  const bool ok = state_->Eval(code, script_url, start_line, &value, &thrown);
  retval = value.get();
  exception = thrown.get();
  return ok;
}

bool ScriptWorld::Run(const std::string& code, const std::string& script_url, int start_line) {
  return state_->Run(code, script_url, start_line);
}

bool ScriptWorld::EvaluateAsJson(const std::string& code, std::string* out) {
  return state_->EvaluateAsJson(code, out);
}

void ScriptWorld::DispatchMessageEvent(const std::string& element_id, const std::string& json) {
  EmbedScript::Dispatch(state_.get(), element_id, json);
}

int ScriptWorld::PendingTimerCount() const { return state_->timers().PendingCount(); }

void ScriptWorld::Dispose() { state_->Dispose(); }

bool ScriptWorld::IsDisposed() const { return state_->disposed(); }

}  // namespace cef_framework
