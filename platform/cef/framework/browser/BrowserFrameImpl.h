// A frame as the browser process sees it. Its documents live in the renderer.
#pragma once

#include <mutex>
#include <string>

#include "framework/LiveObject.h"
#include "include/cef_frame.h"

namespace cef_framework {

class BrowserHostImpl;

class BrowserFrameImpl : public CefFrame, private LiveObject {
 public:
  BrowserFrameImpl(CefRefPtr<BrowserHostImpl> browser, int64 id,
                   CefRefPtr<BrowserFrameImpl> parent, const std::string& name);

  bool IsValid() override;
  bool IsMain() override { return !parent_; }
  bool IsFocused() override;
  CefString GetName() override { return name_; }
  int64 GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override { return parent_.get(); }
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override;
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  void LoadURL(const CefString& url) override;

  int64 id() const { return id_; }
  CefRefPtr<BrowserFrameImpl> parent() const { return parent_; }
  bool IsDescendantOf(int64 ancestor_id) const;
  void SetUrl(const std::string& url);
  void Invalidate();
  // Each navigation gets a new number; results of older ones are dropped.
  int64 NextNavigation();
  int64 navigation() const;
  // The browser drops its frames when it closes; a kept frame then goes on
  // answering without keeping the browser alive.
  void DetachBrowser();

 private:
  ~BrowserFrameImpl() override = default;

  const int64 id_;
  const CefRefPtr<BrowserFrameImpl> parent_;
  const std::string name_;
  mutable std::mutex lock_;
  CefRefPtr<BrowserHostImpl> browser_;
  std::string url_;
  bool valid_ = true;
  int64 navigation_ = 0;

  IMPLEMENT_REFCOUNTING(BrowserFrameImpl);
  DISALLOW_COPY_AND_ASSIGN(BrowserFrameImpl);
};

}  // namespace cef_framework
