// A frame as the program sees it: the main frame of a web view, or a
// sub-frame the page's web process reported. Any thread; one lock.
#pragma once

#include <mutex>
#include <string>

#include "framework/LiveObject.h"
#include "include/cef_frame.h"

namespace cef_webkit {

class WebBrowser;

class WebFrame : public CefFrame, private cef_framework::LiveObject {
 public:
  WebFrame(CefRefPtr<WebBrowser> browser, int64 id, CefRefPtr<WebFrame> parent,
           const std::string& name);

  bool IsValid() override;
  bool IsMain() override { return !parent_; }
  bool IsFocused() override;
  CefString GetName() override;
  int64 GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override { return parent_.get(); }
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  // Script contexts live in the web process only.
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  void LoadURL(const CefString& url) override;
  void LoadRequest(CefRefPtr<CefRequest> request) override;
  void GetSource(CefRefPtr<CefStringVisitor> visitor) override;
  void GetText(CefRefPtr<CefStringVisitor> visitor) override;
  void LoadString(const CefString& string_val, const CefString& url) override;

  int64 id() const { return id_; }
  CefRefPtr<WebFrame> parent() const { return parent_; }
  void SetUrl(const std::string& url);
  void SetName(const std::string& name);
  // The browser let the frame go: it stays answering, invalid, without
  // keeping the browser alive.
  void Detach();

 private:
  ~WebFrame() override = default;
  CefRefPtr<WebBrowser> browser();

  const int64 id_;
  const CefRefPtr<WebFrame> parent_;
  mutable std::mutex lock_;
  CefRefPtr<WebBrowser> browser_;
  std::string name_;
  std::string url_;

  IMPLEMENT_REFCOUNTING(WebFrame);
  DISALLOW_COPY_AND_ASSIGN(WebFrame);
};

}  // namespace cef_webkit
