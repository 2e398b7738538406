// A frame of a page in the web process: the engine's WebKitFrame (held
// weakly: the engine destroys it with the frame), the framework's id, and
// the script context of its current document. Renderer main thread only.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <string>

#include "framework/LiveObject.h"
#include "include/cef_frame.h"
#include "include/cef_v8.h"

namespace cef_webkit {

class RendererPage;

class RendererFrame : public CefFrame, private cef_framework::LiveObject {
 public:
  RendererFrame(RendererPage* page, WebKitFrame* frame, int64 id, bool main);

  bool IsValid() override { return frame_ != nullptr; }
  bool IsMain() override { return main_; }
  bool IsFocused() override;
  CefString GetName() override { return name_; }
  int64 GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override;
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override { return context_; }
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  void LoadURL(const CefString& url) override;

  WebKitFrame* engine_frame() const { return frame_; }
  int64 parent_id() const { return parent_id_; }
  void set_parent_id(int64 id) { parent_id_ = id; }
  void set_name(const std::string& name) { name_ = name; }
  CefRefPtr<CefV8Context> context() const { return context_; }
  void set_context(CefRefPtr<CefV8Context> context) { context_ = context; }

  // The main world's JSC context of the current document (a new reference),
  // or null once the frame is gone.
  JSCContext* MainWorld();
  // Evaluates `script` as the page's own code; true with the value as JSON
  // (null for undefined), false with the exception's text.
  bool Evaluate(const std::string& script, std::string* out);
  // The page went, or the engine destroyed the frame.
  void Detach();

 private:
  ~RendererFrame() override;
  static void OnFrameGone(gpointer self, GObject* was);

  RendererPage* page_;
  WebKitFrame* frame_;
  const int64 id_;
  const bool main_;
  int64 parent_id_ = 0;
  std::string name_;
  CefRefPtr<CefV8Context> context_;

  IMPLEMENT_REFCOUNTING(RendererFrame);
  DISALLOW_COPY_AND_ASSIGN(RendererFrame);
};

}  // namespace cef_webkit
