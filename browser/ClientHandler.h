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

  // CefAudioHandler (ClientHandlerAudio.cc). UI thread.
  void OnAudioStreamStarted(CefRefPtr<CefBrowser> browser, int audio_stream_id, int channels,
                            ChannelLayout channel_layout, int sample_rate,
                            int frames_per_buffer) override;
  void OnAudioStreamPacket(CefRefPtr<CefBrowser> browser, int audio_stream_id, const float** data,
                           int frames, int64 pts) override;
  void OnAudioStreamStopped(CefRefPtr<CefBrowser> browser, int audio_stream_id) override;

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

  // Navigation, loading and display (ClientHandlerNavigation.cc).
  void OnFullscreenModeChange(CefRefPtr<CefBrowser> browser, bool fullscreen) override;
  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser, cef_log_severity_t level,
                        const CefString& message, const CefString& source, int line) override;
  bool OnAutoResize(CefRefPtr<CefBrowser> browser, const CefSize& new_size) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                   const CefString& errorText, const CefString& failedUrl) override;
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, bool user_gesture, bool is_redirect) override;
  bool OnOpenURLFromTab(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        const CefString& target_url, WindowOpenDisposition target_disposition,
                        bool user_gesture) override;
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                     const CefString& target_url, const CefString& target_frame_name,
                     cef_window_open_disposition_t target_disposition, bool user_gesture,
                     const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                     CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                     bool* no_javascript_access) override;
  bool OnQuotaRequest(CefRefPtr<CefBrowser> browser, const CefString& origin_url, int64 new_size,
                      CefRefPtr<CefRequestCallback> callback) override;
  void OnProtocolExecution(CefRefPtr<CefBrowser> browser, const CefString& url,
                           bool& allow_os_execution) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 TerminationStatus status) override;

  // ---- Input, menus, downloads and dialogs (ClientHandlerInput.cc) ----

  // CefKeyboardHandler
  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event,
                     CefEventHandle os_event, bool* is_keyboard_shortcut) override;

  // CefContextMenuHandler
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;
  bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefContextMenuParams> params, int command_id,
                            cef_event_flags_t event_flags) override;

  // CefDownloadHandler
  void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> download_item,
                        const CefString& suggested_name,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override;
  void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> download_item,
                         CefRefPtr<CefDownloadItemCallback> callback) override;

  // CefDragHandler
  bool OnDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                   cef_drag_operations_mask_t mask) override;
  void OnDraggableRegionsChanged(CefRefPtr<CefBrowser> browser,
                                 const std::vector<CefDraggableRegion>& regions) override;

  // CefFocusHandler
  void OnTakeFocus(CefRefPtr<CefBrowser> browser, bool next) override;
  bool OnSetFocus(CefRefPtr<CefBrowser> browser, cef_focus_source_t source) override;

  // Any thread; moves itself to the UI thread. An empty point inspects
  // nothing.
  void ShowDevTools(CefRefPtr<CefBrowser> browser, const CefPoint& inspect_element_at);
  // UI thread. One more window on the engine's WebRTC page.
  void NewWebRtcInternals(CefRefPtr<CefBrowser> browser);
  // UI thread. Prepares a pop-up root window for a framework browser (the
  // developer tools): fills `windowInfo`, `client` and `settings`.
  bool CreatePopupWindow(CefRefPtr<CefBrowser> browser, bool is_devtools,
                         const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                         CefRefPtr<CefClient>& client, CefBrowserSettings& settings);
  // UI thread. The administrator's test submenu with its current marks.
  void BuildTestMenu(CefRefPtr<CefMenuModel> model);

  // Certificates (UI thread; ClientHandlerCertificates.cc).
  // Shows the certificate's page in the main frame; always cancels.
  bool OnCertificateError(CefRefPtr<CefBrowser> browser, cef_errorcode_t cert_error,
                          const CefString& request_url, CefRefPtr<CefSSLInfo> ssl_info,
                          CefRefPtr<CefRequestCallback> callback) override;
  // Follows the "ssl-client-certificate" switch when it is given.
  bool OnSelectClientCertificate(CefRefPtr<CefBrowser> browser, bool isProxy,
                                 const CefString& host, int port,
                                 const X509CertificateList& certificates,
                                 CefRefPtr<CefSelectClientCertificateCallback> callback) override;
  // Whether the shown page came over a secure connection.
  bool HasSSLInformation(CefRefPtr<CefBrowser> browser);
  // Opens a window that describes the shown page's connection.
  void ShowSSLInformation(CefRefPtr<CefBrowser> browser);

  // CefRequestHandler: the resource manager serves the test addresses.
  CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                   CefRefPtr<CefFrame> frame,
                                                   CefRefPtr<CefRequest> request) override;
  // The test runner's filters (the response filter test page).
  CefRefPtr<CefResponseFilter> GetResourceResponseFilter(CefRefPtr<CefBrowser> browser,
                                                         CefRefPtr<CefFrame> frame,
                                                         CefRefPtr<CefRequest> request,
                                                         CefRefPtr<CefResponse> response) override;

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
  // Navigation helpers (ClientHandlerNavigation.cc).
  void LeaveClassAfterMainFrameError(CefRefPtr<CefBrowser> browser);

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
