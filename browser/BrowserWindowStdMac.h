// The windowed browser view: the browser draws into a child view of the root
// window's content view, which sizes, shows and focuses it.
#pragma once

#include <string>

#include "BrowserWindow.h"

namespace client {

class BrowserWindowStdMac : public BrowserWindow {
 public:
  BrowserWindowStdMac(BrowserWindow::Delegate* delegate, const std::string& startup_url);
  ~BrowserWindowStdMac() override;

  void CreateBrowser(NSView* parent_view, const CefRect& rect, const CefBrowserSettings& settings,
                     CefRefPtr<CefRequestContext> request_context) override;
  void GetPopupConfig(NSView* temp_view, CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client,
                      CefBrowserSettings& settings) override;
  void ShowPopup(NSView* parent_view, int x, int y, size_t width, size_t height) override;
  void Show() override;
  void Hide() override;
  void SetBounds(int x, int y, size_t width, size_t height) override;
  void SetFocus(bool focus) override;
  NSView* GetWindowHandle() const override;

 private:
  DISALLOW_COPY_AND_ASSIGN(BrowserWindowStdMac);
};

}  // namespace client
