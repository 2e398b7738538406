// A browser in the program: one WebKitWebView in a GtkOverlay, its frames as
// the page's web process reports them, and the client's handler calls.
// CefBrowser and CefBrowserHost calls may come from any thread; engine
// objects are touched on the UI (main) thread only, so calls from elsewhere
// are posted there. `lock_` guards the fields the other threads read.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/BrowserEntryTable.h"
#include "framework/LiveObject.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "ui/AutoResizeBounds.h"
#include "ui/PageAudioStreams.h"
#include "tls/PageSecurity.h"
#include "include/cef_string_visitor.h"
#include "ui/WebFrame.h"
#include "ui/WindowlessDrag.h"
#include "ui/WindowlessView.h"

namespace cef_framework {
class BrowserView;
}

namespace cef_webkit {

// The web view's data naming its browser, cleared when the browser lets go.
constexpr char kBrowserDataKey[] = "vantir-browser";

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
  // Set before OnAfterCreated for a browser made on an extension's page.
  CefRefPtr<CefExtension> GetExtension() override { return extension_; }
  // Windowless browsers.
  void WasResized() override;
  void NotifyScreenInfoChanged() override;
  void Invalidate(cef_paint_element_type_t type) override;
  void SendKeyEvent(const CefKeyEvent& event) override;
  void SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type,
                           bool mouseUp, int clickCount) override;
  void SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) override;
  void SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY) override;
  void SendTouchEvent(const CefTouchEvent& event) override;
  void SendFocusEvent(bool setFocus) override;
  void ImeCommitText(const CefString& text, const CefRange& replacement_range,
                     int relative_cursor_pos) override;
  void ImeSetComposition(const CefString& text,
                         const std::vector<CefCompositionUnderline>& underlines,
                         const CefRange& replacement_range,
                         const CefRange& selection_range) override;
  void ImeFinishComposingText(bool keep_selection) override;
  void ImeCancelComposition() override;
  void ShowDevTools(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings,
                    const CefPoint& inspect_element_at) override;
  void CloseDevTools() override;
  bool HasDevTools() override;
  CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry() override;
  void SetAudioMuted(bool mute) override;
  bool IsAudioMuted() override;
  void Print() override;
  // WebBrowserDialogs.cc
  void RunFileDialog(FileDialogMode mode, const CefString& title,
                     const CefString& default_file_path,
                     const std::vector<CefString>& accept_filters, int selected_accept_filter,
                     CefRefPtr<CefRunFileDialogCallback> callback) override;

  // ---- Printing to PDF (PdfPrinting.cc) ----
  void PrintToPDF(const CefString& path, const CefPdfPrintSettings& settings,
                  CefRefPtr<CefPdfPrintCallback> callback) override;
  int GetWindowlessFrameRate() override;
  void SetWindowlessFrameRate(int frame_rate) override;

  // ---- Drags of a windowless browser (WebBrowserDrag.cc) ----
  void DragTargetDragEnter(CefRefPtr<CefDragData> drag_data, const CefMouseEvent& event,
                           DragOperationsMask allowed_ops) override;
  void DragTargetDragOver(const CefMouseEvent& event, DragOperationsMask allowed_ops) override;
  void DragTargetDragLeave() override;
  void DragTargetDrop(const CefMouseEvent& event) override;
  void DragSourceEndedAt(int x, int y, DragOperationsMask op) override;
  void DragSourceSystemDragEnded() override;

  // Any thread: a frame's content (FrameContent.cc).
  void GetSourceIn(int64 frame_id, CefRefPtr<CefStringVisitor> visitor);
  void GetTextIn(int64 frame_id, CefRefPtr<CefStringVisitor> visitor);
  void LoadStringIn(int64 frame_id, const std::string& html, const std::string& url);

  // Any thread.
  void ExecuteJavaScriptIn(int64 frame_id, const std::string& code, const std::string& url,
                           int line);
  void LoadUrlIn(int64 frame_id, const std::string& url);
  // The main frame loads `request` with its method, headers and body
  // through the proxy (WebBrowserLoadRequest.cc); other frames and other
  // schemes get only its address.
  void LoadRequestIn(int64 frame_id, CefRefPtr<CefRequest> request);
  int64 focused_frame_id();

  // UI thread.
  void CloseForShutdown();
  cef_framework::BrowserView* view() const { return view_; }
  // The view a windowless browser paints for; null otherwise.
  const void* WindowlessParent() const {
    return window_info_.windowless_rendering_enabled ? window_info_.parent_view : nullptr;
  }
  // The view's GtkOverlay: the web view and the plug-in tiles over it.
  GtkWidget* overlay() const { return overlay_; }
  std::vector<CefBrowserConsoleLine> console_lines();
  bool Evaluate(const std::string& frame_element_id, const std::string& script,
                CefBrowserEvalCallback done);
  bool FocusElement(bool has_element, const std::string& element_id);
  bool KillRenderer();
  int RendererPid();

  // ---- Input, focus, drags and developer tools (WebBrowserInput.cc) ----
  // UI thread. Null for the developer tools' browser, whose page is the
  // engine's inspector.
  WebKitWebView* web_view() const { return web_view_; }
  CefRefPtr<CefClient> live_client() { return LiveClient(); }
  // The view takes the keyboard focus unless the client's focus handler
  // keeps it away.
  void TakeFocus(cef_focus_source_t source);
  // The view is its window's focus widget.
  bool HasKeyboardFocus() const;
  // Sends a key as the user types it into the browser's window.
  bool SendKey(guint keyval, GdkModifierType state, std::string* error);

 private:
  void ConnectInputSignals();
  void DropInput();
  static gboolean OnKeyEvent(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static void OnGrabFocus(GtkWidget* widget, gpointer self);
  static gboolean OnDragMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                               guint time, gpointer self);
  static gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                             guint time, gpointer self);
  static gboolean OnInspectorOpenWindow(WebKitWebInspector* inspector, gpointer self);
  static gboolean OnInspectorAttach(WebKitWebInspector* inspector, gpointer self);
  static void OnInspectorClosed(WebKitWebInspector* inspector, gpointer self);
  // The inspected browser's developer tools; `this` shows them.
  static CefRefPtr<WebBrowser> CreateDevTools(const CefWindowInfo& window_info,
                                              CefRefPtr<CefClient> client,
                                              CefRefPtr<WebBrowser> inspected);
  bool OpenDevToolsPage();
  void ShowInspector(const CefPoint& inspect_element_at);
  // The developer tools' browser of this one, 0 for none; and, in the
  // developer tools' browser, the browser it inspects.
  int devtools_id_ = 0;
  int inspected_id_ = 0;
  // Inside TakeFocus, whose client already allowed the focus.
  bool focus_allowed_ = false;
  struct KeySeen {
    GdkEventType type = GDK_NOTHING;
    guint32 time = 0;
    guint keyval = 0;
    guint state = 0;
    guint16 hardware = 0;
    bool operator==(const KeySeen& other) const {
      return type == other.type && time == other.time && keyval == other.keyval &&
             state == other.state && hardware == other.hardware;
    }
  };
  std::deque<KeySeen> recent_keys_;
  // The drag last refused, so its further motions are refused unasked.
  GdkDragContext* refused_drag_ = nullptr;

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
  // Secure connections (WebBrowserTls.cc).
  void ConnectTlsSignals();
  static gboolean OnLoadFailedWithTlsErrors(WebKitWebView* view, gchar* uri,
                                            GTlsCertificate* certificate,
                                            GTlsCertificateFlags errors, gpointer self);
  static gboolean OnAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                 gpointer self);
  static void OnInsecureContent(WebKitWebView* view, WebKitInsecureContentEvent event,
                                gpointer self);
  // At the end of a load that failed on a certificate the platform accepts:
  // true when the address is loaded again, and the load goes on.
  bool LoadAgainAfterTls();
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

  // Navigation policy, pop-ups, foreign schemes and full screen
  // (WebBrowserNavigation.cc).
  bool DecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  bool DecideResponse(WebKitPolicyDecision* decision);
  bool DecideNavigation(WebKitNavigationAction* action);
  void DecideNewWindow(WebKitNavigationAction* action);
  void HandForeignScheme(const std::string& url);
  void ReportFullscreen(bool fullscreen);
  static void OnResourceFailed(WebKitWebResource* resource, GError* error, gpointer view);
  void HandleSubFrameFailure(const std::string& url, const GError* error);
  // UI thread. False when `frame_id` is no failed sub-frame's stand-in.
  bool LoadInFailedFrame(int64 frame_id, const std::string& url);

  // The client's say before a frame navigates (WebBrowserBrowse.cc), UI
  // thread. The engine's navigation decision names no frame: it is kept by
  // address, and the client hears of it once the frame is known.
  struct PendingNavigation {
    std::string url;
    std::string method;
    bool user_gesture;
    cef_transition_type_t transition;
  };
  void RememberNavigation(WebKitNavigationAction* action);
  PendingNavigation TakeNavigation(const std::string& url);
  // True when the client cancelled the navigation of `frame` to `url`.
  bool AskBeforeBrowse(CefRefPtr<WebFrame> frame, const std::string& url, bool is_redirect);
  // The main frame's load of `url` (the view's address when null) started
  // or was redirected; false when cancelled.
  bool MainFrameMayBrowse(bool is_redirect, const char* url = nullptr);
  // After the main frame's load started: the client is asked now when the
  // view has the load's address, else at its next address.
  void AwaitMainFrameAddress();
  // Asks the client about a started main-frame load not asked about yet;
  // false when that load was cancelled.
  bool AskPendingMainFrame(const char* url = nullptr);
  // True when the decision was for the document of a cancelled load, and
  // refused.
  bool RefuseCancelledDocument(WebKitResponsePolicyDecision* decision);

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

  // Page audio (WebBrowserAudio.cc, UI thread).
  void OnPageAudio(GVariant* parameters);
  // Ends every open stream of the page: it went or is going away.
  void EndPageAudio();
  // The view's construction property that lets pages play without a
  // gesture when the command line asks for it; null otherwise.
  static WebKitWebsitePolicies* AutoplayPolicies();

  // Accessibility (WebBrowserAccessibility.cc, UI thread): the page's tree
  // reaches a windowless browser's accessibility handler.
  void OnPageAccessibility(GVariant* parameters);
  // Tells a (new) page process whether to report its tree.
  void SendAccessibilityState();

  // Auto-resize (WebBrowserAutoResize.cc, UI thread).
  void OnPageContentSize(GVariant* parameters);
  // Tells a (new) page process whether to report its content size.
  void SendAutoResizeState();

  // Closing (UI thread).
  void StartClose(bool force);
  void FinishClose();
  bool AskWindowToClose();
  void OnWindowGone();
  void MakeView();
  void StartWindowless(const CefBrowserSettings& settings);
  // Runs `work` with the windowless view on the UI thread, when there is one.
  void WithWindowless(std::function<void(WindowlessView*)> work);

  const int id_;
  const CefWindowInfo window_info_;
  const CefRefPtr<CefDictionaryValue> extra_info_;
  const CefRefPtr<CefRequestContext> request_context_;
  CefRefPtr<CefExtension> extension_;

  std::mutex lock_;
  CefRefPtr<CefClient> client_;
  Life life_ = Life::kAlive;
  CefRefPtr<WebFrame> main_frame_;
  bool audio_muted_ = false;
  std::map<int64, CefRefPtr<WebFrame>> frames_;
  // Stand-in frames of sub-frames whose document failed: their address.
  std::map<int64, std::string> failed_frames_;
  int64 focused_frame_id_ = 0;
  bool loading_ = false;
  bool can_go_back_ = false;
  bool can_go_forward_ = false;
  double zoom_level_ = 0;
  bool cursor_change_disabled_ = false;
  bool accessibility_on_ = false;
  std::vector<CefBrowserConsoleLine> console_;
  std::string address_;

  // UI thread only.
  AutoResizeBounds auto_resize_;
  WebKitWebView* web_view_ = nullptr;
  GtkWidget* overlay_ = nullptr;
  GtkWidget* offscreen_ = nullptr;
  std::unique_ptr<WindowlessView> windowless_;
  std::unique_ptr<WindowlessDrag> windowless_drag_;
  cef_framework::BrowserView* view_ = nullptr;
  bool load_failed_ = false;
  // The failure the proxy answered for the main document's request.
  cef_errorcode_t proxy_error_ = ERR_NONE;
  // Sub-frame addresses whose network failed behind the proxy, by address.
  std::map<std::string, cef_errorcode_t> sub_frame_proxy_errors_;
  // Navigations the engine allowed whose frame has not started them yet.
  std::deque<PendingNavigation> pending_navigations_;
  bool main_frame_ask_pending_ = false;
  std::string cancelled_main_url_;
  int http_status_ = 0;
  bool renderer_gone_ = false;
  bool restart_sent_ = false;
  int renderer_pid_ = 0;
  std::string title_;
  // Statuses of the latest document responses by address, oldest first out:
  // sub-frames' documents end with them.
  std::map<std::string, int> document_statuses_;
  std::deque<std::string> status_order_;
  PageAudioStreams audio_;
  PageSecurity security_;
  // The address to load again once the current load finished.
  std::string tls_retry_uri_;

  IMPLEMENT_REFCOUNTING(WebBrowser);
  DISALLOW_COPY_AND_ASSIGN(WebBrowser);
};

}  // namespace cef_webkit
