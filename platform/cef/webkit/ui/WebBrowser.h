// A browser in the program: one WebKitWebView in a GtkOverlay, its frames as
// the page's web process reports them, and the client's handler calls.
// CefBrowser and CefBrowserHost calls may come from any thread; engine
// objects are touched on the UI (main) thread only, so calls from elsewhere
// are posted there. `lock_` guards the fields the other threads read.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/BrowserEntryTable.h"
#include "framework/LiveObject.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_string_visitor.h"
#include "ui/WebFrame.h"

namespace cef_framework {
class BrowserView;
}

namespace cef_webkit {

class WebBrowser : public CefBrowser, public CefBrowserHost, private cef_framework::LiveObject {
 public:
  // UI thread: registers the browser, makes its view, calls OnAfterCreated
  // and starts loading `url`. Null when the framework is not running.
  static CefRefPtr<WebBrowser> Create(const CefWindowInfo& window_info,
                                      CefRefPtr<CefClient> client, const std::string& url,
                                      const CefBrowserSettings& settings,
                                      CefRefPtr<CefDictionaryValue> extra_info,
                                      CefRefPtr<CefRequestContext> request_context);

  // CefBrowser
  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return false; }
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override;
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override;
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;
  bool CanGoBack() override;
  bool CanGoForward() override;
  void GoBack() override;
  void GoForward() override;
  bool IsLoading() override;
  void Reload() override;
  void StopLoad() override;
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

  // CefBrowserHost
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  void CloseBrowser(bool force_close) override;
  bool TryCloseBrowser() override;
  CefRefPtr<CefClient> GetClient() override;
  CefRefPtr<CefRequestContext> GetRequestContext() override { return request_context_; }
  CefWindowHandle GetWindowHandle() override;
  void SetFocus(bool focus) override;
  double GetZoomLevel() override;
  void SetZoomLevel(double zoom_level) override;
  void WasHidden(bool hidden) override;
  bool IsWindowRenderingDisabled() override;
  void SetMouseCursorChangeDisabled(bool disabled) override;
  bool IsMouseCursorChangeDisabled() override;
  void SetAccessibilityState(cef_state_t accessibility_state) override;
  void SetAutoResizeEnabled(bool enabled, const CefSize& min_size,
                            const CefSize& max_size) override;
  CefRefPtr<CefExtension> GetExtension() override { return nullptr; }
  void SetAudioMuted(bool mute) override;
  bool IsAudioMuted() override;
  void Print() override;

  // Any thread: a frame's content (FrameContent.cc).
  void GetSourceIn(int64 frame_id, CefRefPtr<CefStringVisitor> visitor);
  void GetTextIn(int64 frame_id, CefRefPtr<CefStringVisitor> visitor);
  void LoadStringIn(int64 frame_id, const std::string& html, const std::string& url);

  // Any thread.
  void ExecuteJavaScriptIn(int64 frame_id, const std::string& code, const std::string& url,
                           int line);
  void LoadUrlIn(int64 frame_id, const std::string& url);
  int64 focused_frame_id();

  // UI thread.
  void CloseForShutdown();
  cef_framework::BrowserView* view() const { return view_; }
  // The view's GtkOverlay: the web view and the plug-in tiles over it.
  GtkWidget* overlay() const { return overlay_; }
  std::vector<CefBrowserConsoleLine> console_lines();
  bool Evaluate(const std::string& frame_element_id, const std::string& script,
                CefBrowserEvalCallback done);
  bool FocusElement(bool has_element, const std::string& element_id);
  bool KillRenderer();
  int RendererPid();

 private:
  enum class Life { kAlive, kClosing, kClosed };

  WebBrowser(int id, const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
             CefRefPtr<CefDictionaryValue> extra_info,
             CefRefPtr<CefRequestContext> request_context);
  ~WebBrowser() override;

  // Engine (UI thread).
  void MakeWebView(const CefBrowserSettings& settings);
  void PlaceWebView();
  void ConnectSignals();
  void SendStart();
  bool SendToPage(const char* name, GVariant* parameters);
  void DropWebView();
  CefRefPtr<CefClient> LiveClient();

  // Engine signals (UI thread).
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                               GError* error, gpointer self);
  static void OnTitleNotify(GObject* view, GParamSpec* spec, gpointer self);
  static void OnUriNotify(GObject* view, GParamSpec* spec, gpointer self);
  static void OnProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                  gpointer self);
  static gboolean OnUserMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static gboolean OnEnterFullscreen(WebKitWebView* view, gpointer self);
  static gboolean OnLeaveFullscreen(WebKitWebView* view, gpointer self);
  static void OnEvaluated(GObject* view, GAsyncResult* result, gpointer request);
  static void OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                    WebKitURIRequest* request, gpointer self);
  static void OnResourceResponse(GObject* resource, GParamSpec* spec, gpointer view);
  // The HTTP status of the latest document response for `url`; 200 when none
  // came over HTTP.
  int DocumentStatus(const std::string& url) const;
  struct PendingTermination {
    CefRefPtr<WebBrowser> browser;
    cef_termination_status_t status;
    int pid;
    int polls;
  };
  static gboolean ReportWhenReaped(gpointer pending);

  void HandleLoadEvent(WebKitLoadEvent event);
  void HandleLoadFailed(const std::string& uri, GError* error);
  void SetLoading(bool loading);
  void ReportAddress(const std::string& url);
  void ReportTitle(const char* title);

  // Page messages (UI thread).
  void OnPageProcessMessage(GVariant* parameters);
  void OnPageFrame(GVariant* parameters);
  void OnPageFrameGone(GVariant* parameters);
  void OnPageConsole(GVariant* parameters);
  void OnPageFocusedFrame(GVariant* parameters);
  void OnPageFrameLoad(GVariant* parameters);
  void OnPageTitle(GVariant* parameters);
  void DropSubFrames();
  CefRefPtr<WebFrame> FindFrame(int64 id);

  // Closing (UI thread).
  void StartClose(bool force);
  void FinishClose();
  bool AskWindowToClose();
  void OnWindowGone();
  void MakeView();

  const int id_;
  const CefWindowInfo window_info_;
  const CefRefPtr<CefDictionaryValue> extra_info_;
  const CefRefPtr<CefRequestContext> request_context_;

  std::mutex lock_;
  CefRefPtr<CefClient> client_;
  Life life_ = Life::kAlive;
  CefRefPtr<WebFrame> main_frame_;
  bool audio_muted_ = false;
  std::map<int64, CefRefPtr<WebFrame>> frames_;
  int64 focused_frame_id_ = 0;
  bool loading_ = false;
  bool can_go_back_ = false;
  bool can_go_forward_ = false;
  double zoom_level_ = 0;
  bool cursor_change_disabled_ = false;
  std::vector<CefBrowserConsoleLine> console_;
  std::string address_;

  // UI thread only.
  WebKitWebView* web_view_ = nullptr;
  GtkWidget* overlay_ = nullptr;
  GtkWidget* offscreen_ = nullptr;
  cef_framework::BrowserView* view_ = nullptr;
  bool load_failed_ = false;
  // The failure the proxy answered for the main document's request.
  cef_errorcode_t proxy_error_ = ERR_NONE;
  int http_status_ = 0;
  bool renderer_gone_ = false;
  int renderer_pid_ = 0;
  std::string title_;
  // Statuses of the latest document responses by address, oldest first out:
  // sub-frames' documents end with them.
  std::map<std::string, int> document_statuses_;
  std::deque<std::string> status_order_;

  IMPLEMENT_REFCOUNTING(WebBrowser);
  DISALLOW_COPY_AND_ASSIGN(WebBrowser);
};

}  // namespace cef_webkit
