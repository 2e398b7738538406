// The API's view of one script context. It outlives its context as an
// invalid context; every call then returns the default.
#pragma once

#include <memory>

#include "framework/LiveObject.h"
#include "include/cef_v8.h"

namespace cef_webkit {

class ContextState;

class JscV8Context : public CefV8Context, private cef_framework::LiveObject {
 public:
  explicit JscV8Context(std::weak_ptr<ContextState> state) : state_(std::move(state)) {}

  // The state, when the context is alive (not released); null otherwise.
  std::shared_ptr<ContextState> LiveState();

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
  std::weak_ptr<ContextState> state_;

  IMPLEMENT_REFCOUNTING(JscV8Context);
};

}  // namespace cef_webkit
