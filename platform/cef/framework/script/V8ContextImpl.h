// The context of one script world. It outlives its world as an invalid
// context; every call then returns the default.
#pragma once

#include <memory>

#include "framework/LiveObject.h"
#include "include/cef_v8.h"

namespace cef_framework {

class ScriptWorldState;

class V8ContextImpl : public CefV8Context, private LiveObject {
 public:
  explicit V8ContextImpl(std::weak_ptr<ScriptWorldState> state) : state_(std::move(state)) {}

  // The world, when it is alive (not disposed); null otherwise.
  std::shared_ptr<ScriptWorldState> LiveState();

  bool IsValid() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefFrame> GetFrame() override;
  CefRefPtr<CefV8Value> GetGlobal() override;
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override;
  bool Eval(const CefString& code, const CefString& script_url, int start_line,
            CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) override;

 private:
  std::weak_ptr<ScriptWorldState> state_;

  IMPLEMENT_REFCOUNTING(V8ContextImpl);
};

}  // namespace cef_framework
