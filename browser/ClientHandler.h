// The framework client of every browser the program creates: hands out its
// handler interfaces, owns the browser side of the page-query router and
// reports browser events to its delegate on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "include/cef_client.h"
#include "include/cef_image.h"
#include "include/cef_menu_model.h"
#include "include/cef_request.h"
#include "include/wrapper/cef_message_router.h"
#include "include/wrapper/cef_resource_manager.h"

namespace client {

class ClientHandler : public CefClient,
                      public CefContextMenuHandler,
                      public CefDisplayHandler,
                      public CefDownloadHandler,
                      public CefDragHandler,
                      public CefFocusHandler,
                      public CefKeyboardHandler,
                      public CefLifeSpanHandler,
                      public CefLoadHandler,
                      public CefRequestHandler,
                      public CefAudioHandler {
 public:
  // Browser events as the browser view hears them; every call comes on the
  // main thread.
  class Delegate {
   public:
    virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser) = 0;
    virtual void OnBrowserClosing(CefRefPtr<CefBrowser> browser) = 0;
    virtual void OnBrowserClosed(CefRefPtr<CefBrowser> browser) = 0;
    virtual void OnSetAddress(const std::string& url) = 0;
    virtual void OnSetTitle(const std::string& title) = 0;
    virtual void OnSetFavicon(CefRefPtr<CefImage> image);
    virtual void OnSetFullscreen(bool fullscreen) = 0;
    virtual void OnAutoResize(const CefSize& new_size) = 0;
    virtual void OnSetLoadingState(bool isLoading, bool canGoBack, bool canGoForward) = 0;
    virtual void OnSetDraggableRegions(const std::vector<CefDraggableRegion>& regions) = 0;
    virtual void OnTakeFocus(bool next);
    virtual void OnBeforeContextMenu(CefRefPtr<CefMenuModel> model);
    virtual void OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefRequest> request, bool user_gesture,
                                bool is_redirect) = 0;
    virtual ~Delegate() {}
  };

  // The two local recording sources.
  enum RecordType {
    RecordTypeFirst = 0,
    RecordTypeSecond = 1,
  };

  // One open audio stream of the page.
  struct AudioStream {
    int channels = 0;
    int sample_rate = 0;
    int frames_per_buffer = 0;
    int16_t* samples = nullptr;  // owned
    int packets = 0;
    int log_every = 0;
  };

  typedef std::set<CefMessageRouterBrowserSide::Handler*> MessageHandlerSet;

  ClientHandler(Delegate* delegate, bool is_osr, const std::string& startup_url);

  // Main thread (hops there from elsewhere). Later notifications are dropped.
  void DetachDelegate();

  // Main thread. Switches one local recording source on or off.
  void SetLocalRecordState(bool on, bool first_source);
  bool IsRecording() const { return recording_; }

  bool IsOsr() const { return off_screen_; }
  std::string startup_url() const { return start_url_; }
  int open_browsers() const { return open_browsers_; }
  bool HasMessageRouter() const { return message_router_.get() != nullptr; }
  CefRefPtr<CefResourceManager> resource_manager() const { return resource_manager_; }

  // CefClient
  CefRefPtr<CefAudioHandler> GetAudioHandler() override { return this; }
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
  CefRefPtr<CefFocusHandler> GetFocusHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefDisplayHandler
  void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                       const CefString& url) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;

  // CefLifeSpanHandler
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefLoadHandler
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                            bool canGoForward) override;

  // CefRequestHandler: the resource manager serves the test addresses.
  CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                   CefRefPtr<CefFrame> frame,
                                                   CefRefPtr<CefRequest> request) override;

 protected:
  ~ClientHandler() override;

  // Each runs the delegate call on the main thread, posting itself there from
  // other threads, and does nothing once the delegate is detached.
  void NotifyBrowserCreated(CefRefPtr<CefBrowser> browser);
  void NotifyBrowserClosing(CefRefPtr<CefBrowser> browser);
  void NotifyBrowserClosed(CefRefPtr<CefBrowser> browser);
  void NotifyAddress(const CefString& url);
  void NotifyTitle(const CefString& title);
  void NotifyFullscreen(bool fullscreen);
  void NotifyAutoResize(const CefSize& new_size);
  void NotifyLoadingState(bool isLoading, bool canGoBack, bool canGoForward);
  void NotifyDraggableRegions(const std::vector<CefDraggableRegion>& regions);
  void NotifyTakeFocus(bool next);
  void NotifyBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefRequest> request, bool user_gesture, bool is_redirect);

  // Adds the engine host's query handler when the engine host exists.
  virtual void CreateEngineQueryHandlers(MessageHandlerSet& handlers);

 private:
  void BuildMessageRouter();
  void ReleaseMessageRouter();
  void DestroyEngineHostFor(CefRefPtr<CefBrowser> browser);

  const bool off_screen_;
  const std::string start_url_;
  bool cursor_change_disabled_;
  std::map<int, AudioStream> audio_streams_;
  std::map<RecordType, bool> record_sources_;
  bool recording_;
  CefRefPtr<CefMessageRouterBrowserSide> message_router_;
  CefRefPtr<CefResourceManager> resource_manager_;
  Delegate* delegate_;
  bool test_menu_checked_;
  int test_menu_radio_;
  int open_browsers_;
  const std::string console_log_file_;
  bool first_navigation_;
  MessageHandlerSet query_handlers_;

  DISALLOW_COPY_AND_ASSIGN(ClientHandler);
};

}  // namespace client
