/*
 * Ties a frame to the script world that runs its page code. Create wraps the frame in a page host
 * and builds the world on top of it, and FrameScript owns both. Calls to run code go from
 * FrameScript into the world; what the page asks for, such as a new title or a navigation, comes
 * back through the host to the RendererFrame.
 */
#include "framework/browser/FrameScript.h"

#include <cctype>

#include "framework/FrameworkLog.h"
#include "framework/browser/RendererBrowser.h"
#include "framework/browser/RendererFrame.h"
#include "framework/browser/RendererRuntime.h"
#include "framework/script/ScriptWorld.h"
#include "include/cef_v8.h"

namespace cef_framework {

// The document side of a frame's world.
class FramePageHost : public PageHost {
 public:
  // The frame and runtime are kept as plain pointers and must outlive the host; only the browser
  // is held by reference count.
  FramePageHost(RendererFrame* frame, RendererRuntime* runtime, CefRefPtr<CefBrowser> browser)
      : frame_(frame), runtime_(runtime), browser_(browser) {}

  void OnConsoleMessage(cef_log_severity_t level, const std::string& text,
                        const std::string& source, int line) override {
    frame_->OnConsole(level, text, source, line);
  }

  void OnUncaughtException(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Exception> exception,
                           CefRefPtr<CefV8StackTrace> stack_trace) override {
    // The handler may be null, in which case the exception is not passed on from here.
    CefRefPtr<CefRenderProcessHandler> handler = runtime_->handler();
    if (handler) handler->OnUncaughtException(browser_, frame_, context, exception, stack_trace);
  }

  std::string GetTitle() override { return frame_->title(); }
  void SetTitle(const std::string& title) override { frame_->SetTitle(title); }

  bool FindElement(const std::string& id, PageElement* element) override {
    const HtmlElement* found = frame_->FindElement(id);
    if (!found) return false;
    // The fields are copied out, so the caller's PageElement does not depend on the frame's own
    // element.
    element->id = found->id();
    element->tag_name = found->tag;
    // The parser stores tags in lower case, while scripts expect an HTML element's tagName in
    // upper case.
    for (char& c : element->tag_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    element->attributes.clear();
    for (const auto& attribute : found->attributes) element->attributes.insert(attribute);
    element->focusable = found->IsFocusable();
    element->editable = found->IsEditable();
    return true;
  }

  bool FocusElement(const std::string& id) override { return frame_->Focus(id); }

  void PostToPlugin(const std::string& element_id, const std::string& json) override {
    frame_->PostToPlugin(element_id, json);
  }

  std::string GetLocation() override { return frame_->GetURL().ToString(); }
  void Navigate(const std::string& url) override { frame_->NavigateTo(url); }
  bool OpenWindow(const std::string& url, const std::string& /*target*/) override {
    frame_->OpenWindow(url);
    // The request goes to the frame, but the script side is told false whatever comes of it.
    return false;
  }

 private:
  RendererFrame* frame_;
  RendererRuntime* runtime_;
  CefRefPtr<CefBrowser> browser_;
};

std::unique_ptr<FrameScript> FrameScript::Create(RendererFrame* frame, RendererRuntime* runtime,
                                                 CefRefPtr<CefBrowser> browser) {
  std::unique_ptr<FrameScript> script(new FrameScript());
  // The host must exist before the world, which is handed a plain pointer to it. On destruction
  // the order is reversed: world_ is declared after host_, so it goes first.
  script->host_.reset(new FramePageHost(frame, runtime, browser));
  script->world_ = ScriptWorld::Create(script->host_.get(), browser, frame);
  if (!script->world_) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "no script world for " + frame->GetURL().ToString());
    // Dropping the half-built script runs its destructor, and Dispose copes with the null world.
    return nullptr;
  }
  return script;
}

FrameScript::~FrameScript() { Dispose(); }

CefRefPtr<CefV8Context> FrameScript::context() {
  return world_ ? world_->context() : nullptr;
}

void FrameScript::Run(const std::string& code, const std::string& url, int line) {
  if (world_) world_->Run(code, url, line);
}

bool FrameScript::EvaluateAsJson(const std::string& code, std::string* out) {
  if (!world_) {
    *out = "the frame's document is gone";
    return false;
  }
  return world_->EvaluateAsJson(code, out);
}

void FrameScript::DispatchPluginMessage(const std::string& element_id, const std::string& json) {
  if (world_) world_->DispatchMessageEvent(element_id, json);
}

void FrameScript::Dispose() {
  // The world object is kept, not reset, so Dispose can reach it a second time from the
  // destructor, and later Run or EvaluateAsJson calls still go to it. ScriptWorld has to accept
  // both.
  if (world_) world_->Dispose();
}

}  // namespace cef_framework
