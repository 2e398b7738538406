// The browser view of a root window: owns one browser and its client handler
// and passes the browser's events on to the root window, on the main thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ClientHandler.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_request_context.h"

class NSView;

namespace client {

class BrowserWindow : public ClientHandler::Delegate {
 public:
  // What the root window hears from its view; every call comes on the main
  // thread.
  class Delegate {
   public:
    virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser) = 0;
    virtual void OnBrowserWindowClosing() {}
    // The browser is gone and the view released it; the delegate may delete
    // the view from here.
    virtual void OnBrowserWindowDestroyed() = 0;
    virtual void OnSetAddress(const std::string& url) = 0;
    virtual void OnSetTitle(const std::string& title) = 0;
    virtual void OnSetFullscreen(bool fullscreen) = 0;
    virtual void OnAutoResize(const CefSize& new_size) = 0;
    virtual void OnSetLoadingState(bool isLoading, bool canGoBack, bool canGoForward) = 0;
    virtual void OnSetDraggableRegions(const std::vector<CefDraggableRegion>& regions) = 0;
    virtual void OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefRequest> request, bool user_gesture,
                                bool is_redirect) = 0;

   protected:
    virtual ~Delegate() {}
  };

  // ClientHandler::Delegate, called by the client handler on the main thread.
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosing(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override;
  void OnSetAddress(const std::string& url) override;
  void OnSetTitle(const std::string& title) override;
  void OnSetFullscreen(bool fullscreen) override;
  void OnAutoResize(const CefSize& new_size) override;
  void OnSetLoadingState(bool isLoading, bool canGoBack, bool canGoForward) override;
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>& regions) override;
  void OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, bool user_gesture, bool is_redirect) override;

  ~BrowserWindow() override;

  // Creates the browser inside `parent_view`; it arrives later as
  // OnBrowserCreated.
  virtual void CreateBrowser(NSView* parent_view, const CefRect& rect,
                             const CefBrowserSettings& settings,
                             CefRefPtr<CefRequestContext> request_context) = 0;
  // Prepares a popup browser that this view will host once ShowPopup moves it.
  virtual void GetPopupConfig(NSView* temp_view, CefWindowInfo& windowInfo,
                              CefRefPtr<CefClient>& client, CefBrowserSettings& settings) = 0;
  // Moves the already created popup browser into `parent_view`.
  virtual void ShowPopup(NSView* parent_view, int x, int y, size_t width, size_t height) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SetBounds(int x, int y, size_t width, size_t height) = 0;
  virtual void SetFocus(bool focus) = 0;
  virtual void SetDeviceScaleFactor(float device_scale_factor);
  virtual float GetDeviceScaleFactor() const;
  // The view that shows the browser; null while there is none.
  virtual NSView* GetWindowHandle() const = 0;

  // Main thread. Null before the browser exists and after it closed.
  CefRefPtr<CefBrowser> GetBrowser() const;
  // Main thread. True from the start of the browser's close.
  bool IsClosing() const;
  // Main thread. Passed on to the client handler's local recording.
  void SetLocalRecordState(bool on, bool first_source);

 protected:
  // `delegate` must not be null and outlives the view. The concrete view
  // creates the client handler in its own constructor.
  explicit BrowserWindow(Delegate* delegate);

  Delegate* delegate_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<ClientHandler> client_handler_;
  bool is_closing_;

 private:
  DISALLOW_COPY_AND_ASSIGN(BrowserWindow);
};

}  // namespace client
