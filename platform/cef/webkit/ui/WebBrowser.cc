/*
 * Runs one browser over a WebKitGTK web view: it turns the engine's signals and the page's
 * messages into calls on the client's handlers, and the client's calls into engine calls or
 * messages to the page. Create registers the browser, builds view, window and page start in a
 * fixed order, and loads the address last. From then on the load events, messages and resource
 * responses update frames, address, title and loading state. State that the getters read is kept
 * under lock_, while the web view and its widgets are reached through tasks on the UI thread.
 * Closing moves life_ from alive through closing to closed, and after that the view is taken down
 * and the id leaves the list.
 */
#include "ui/WebBrowser.h"

#include <json/json.h>
#include <signal.h>

#include <cmath>
#include <memory>

#include "AppKit/NSWindow.h"
#include "AppKit/NativeWidget.h"
#include "PlatformJournal.h"
#include "channel/ListValueVariant.h"
#include "channel/UserMessages.h"
#include "framework/FrameworkLog.h"
#include "framework/ListValueImpl.h"
#include "framework/browser/BrowserView.h"
#include "framework/browser/FunctionTask.h"
#include "framework/browser/ProcessMessageImpl.h"
#include "ui/BrowserList.h"
#include "ui/ChromePages.h"
#include "ui/EngineContext.h"
#include "ui/EngineSwitches.h"
#include "ui/LoadErrors.h"
#include "ui/PageDialogs.h"
#include "ui/Extensions.h"
#include "ui/RequestContexts.h"
#include "framework/services/TraceRecorder.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;
using cef_framework::OnThread;
using cef_framework::PostFunction;

namespace {

// A view without a size of its own renders at this size.
constexpr int kDefaultWidth = 800;
// Width and height fall back separately: a window given as 1024 by 0 renders at 1024 by 600.
constexpr int kDefaultHeight = 600;
// Beyond this many frames a page's further frames are not mirrored.
constexpr size_t kMaxFramesPerBrowser = 128;

// The level comes from the page process as a plain number. An exact match with one of the four
// listed severities passes; anything else is logged as information, so a page can't bring in a
// severity outside the list.
cef_log_severity_t ConsoleSeverity(int level) {
  static const cef_log_severity_t kLevels[] = {LOGSEVERITY_VERBOSE, LOGSEVERITY_INFO,
                                               LOGSEVERITY_WARNING, LOGSEVERITY_ERROR};
  for (cef_log_severity_t known : kLevels) {
    if (known == level) return known;
  }
  return LOGSEVERITY_INFO;
}

// Reasons not listed in the switch, including those a newer engine might add, fall through to the
// abnormal termination below it.
cef_termination_status_t TerminationStatus(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return TS_PROCESS_CRASHED;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return TS_PROCESS_OOM;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return TS_PROCESS_WAS_KILLED;
  }
  return TS_ABNORMAL_TERMINATION;
}

// The web view's data naming its browser, cleared when the browser lets go.
constexpr const char* kBrowserKey = kBrowserDataKey;
// Document responses remembered per browser.
constexpr size_t kMaxDocumentStatuses = 64;

// How long a web process the engine reported gone may take to be reaped.
constexpr guint kReapPollMs = 10;
// 200 polls at 10 ms each make about two seconds, after which the client is told even if the
// process can still be found.
constexpr int kReapPolls = 200;

// An evaluation on its way to the page and back.
struct EvalRequest {
  // This reference keeps the browser alive until the page answers, even if it is closed in the
  // meantime.
  CefRefPtr<WebBrowser> browser;
  CefBrowserEvalCallback done;
};

}  // namespace

// Returns null, with a line in the log, when called off the UI thread, without a running engine,
// or when the list gives no id. Otherwise the browser comes back with its page start sent and its
// first load requested.
CefRefPtr<WebBrowser> WebBrowser::Create(const CefWindowInfo& window_info,
                                         CefRefPtr<CefClient> client, const std::string& url,
                                         const CefBrowserSettings& settings,
                                         CefRefPtr<CefDictionaryValue> extra_info,
                                         CefRefPtr<CefRequestContext> request_context) {
  if (!OnThread(TID_UI)) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "CreateBrowser refused: not on the UI thread");
    return nullptr;
  }
  if (!EngineContext::Get()) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "CreateBrowser refused: the engine is not running");
    return nullptr;
  }
  CefRefPtr<WebBrowser> browser;
  // The constructor needs the id, so the list calls back with a new one and the browser is built
  // inside that call. The lambda captures by reference, which is how `browser` gets its value
  // here.
  const int id = BrowserList::Get().Add([&](int new_id) {
    browser = new WebBrowser(new_id, window_info, client, extra_info, request_context);
    return browser;
  });
  if (id == 0) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "CreateBrowser refused: the framework is not running");
    return nullptr;
  }
  // The main frame needs the finished browser, so it can't be made in the constructor. It has no
  // parent and no name.
  CefRefPtr<WebFrame> main_frame =
      new WebFrame(browser, BrowserList::NextMainFrameId(), nullptr, std::string());
  {
    // The browser is already registered, so its frame fields are filled under the lock the getters
    // take.
    std::lock_guard<std::mutex> guard(browser->lock_);
    browser->main_frame_ = main_frame;
    browser->frames_[main_frame->id()] = main_frame;
    browser->focused_frame_id_ = main_frame->id();
  }
  browser->extension_ = WebExtension::ForUrl(url).get();
  // The order matters: MakeWebView makes the overlay, MakeView the native view it may go into,
  // PlaceWebView joins them or makes the off-screen window, and StartWindowless needs that window.
  // SendStart needs the web view and the main frame's id.
  browser->MakeWebView(settings);
  browser->MakeView();
  browser->PlaceWebView();
  browser->StartWindowless(settings);
  browser->SendStart();
  // The client learns of the browser before the first address is requested, so it can set itself
  // up before that load is reported.
  if (client) {
    if (CefRefPtr<CefLifeSpanHandler> handler = client->GetLifeSpanHandler()) {
      handler->OnAfterCreated(browser.get());
    }
  }
  // An empty address still loads a document, about:blank, so the browser does not stay without
  // one.
  webkit_web_view_load_uri(browser->web_view_,
                           url.empty() ? "about:blank" : ChromePages::Canonical(url).c_str());
  return browser;
}

WebBrowser::WebBrowser(int id, const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                       CefRefPtr<CefDictionaryValue> extra_info,
                       CefRefPtr<CefRequestContext> request_context)
    : id_(id),
      window_info_(window_info),
      extra_info_(extra_info),
      request_context_(request_context),
      client_(client) {}

// No view is released here. The engine's signals carry a bare pointer to the browser, so
// FinishClose must have run DropWebView before the last reference goes.
WebBrowser::~WebBrowser() = default;

// ---- Engine ----

void WebBrowser::MakeWebView(const CefBrowserSettings& /*settings*/) {
  WebKitSettings* engine_settings = webkit_settings_new();
  webkit_settings_set_enable_write_console_messages_to_stdout(engine_settings, FALSE);
  // The client's pages come from its bundle and script each other's frames;
  // file documents are one origin, as they are to the client's code.
  webkit_settings_set_allow_file_access_from_file_urls(engine_settings, TRUE);
  // Later calls win where they touch the same setting: the context's preferences go over the
  // engine switches, and the pop-up and developer settings made further down hold whatever either
  // of them said.
  EngineSwitches::ApplyToSettings(EngineSwitches::GlobalLookup(), engine_settings);
  WebRequestContext::ApplyPreferences(request_context_, engine_settings);
  // Pop-ups without a click reach the client's pop-up decision too.
  webkit_settings_set_javascript_can_open_windows_automatically(engine_settings, TRUE);
  // A context with storage of its own gets a view whose data stays in
  // memory, apart from the global store.
  const gboolean own_storage = WebRequestContext::UsesOwnStorage(request_context_) ? TRUE : FALSE;
  WebKitWebsitePolicies* policies = AutoplayPolicies();
  // The developer tools are the engine's inspector.
  webkit_settings_set_enable_developer_extras(engine_settings, TRUE);
  // The property list ends at its first null name. Without policies the conditional gives that
  // null early and the pair is left out; with policies the final null ends the list. Context and
  // ephemeral storage are fixed at construction, so they must be passed here and can't be set on
  // the finished view.
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                           EngineContext::Get()->web_context(), "settings",
                                           engine_settings, "is-ephemeral", own_storage,
                                           policies ? "website-policies" : nullptr, policies,
                                           nullptr));
  // The view took references of its own, so the ones from making the settings and policies are
  // dropped.
  g_object_unref(engine_settings);
  if (policies) g_object_unref(policies);
  // The policy is set on the data manager that the view reports, which for an ephemeral view is
  // its own. Views sharing a manager share its cookie policy.
  if (WebRequestContext::BlocksCookies(request_context_)) {
    WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(web_view_);
    webkit_cookie_manager_set_accept_policy(webkit_website_data_manager_get_cookie_manager(data),
                                            WEBKIT_COOKIE_POLICY_ACCEPT_NEVER);
  }
  // New widgets carry a floating reference that the first container would take. Sinking it here,
  // before the overlay is filled, gives the browser a reference of its own, which DropWebView
  // gives back after the widgets are destroyed.
  g_object_ref_sink(web_view_);
  overlay_ = gtk_overlay_new();
  g_object_ref_sink(overlay_);
  gtk_container_add(GTK_CONTAINER(overlay_), GTK_WIDGET(web_view_));
  ConnectSignals();
}

// The handlers connected here get the browser as their data, which lets DropWebView and
// CloseForShutdown remove them with one match on that pointer.
void WebBrowser::ConnectSignals() {
  // The view holds no reference: the browser disconnects before it goes.
  g_signal_connect(web_view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(web_view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(web_view_, "notify::title", G_CALLBACK(OnTitleNotify), this);
  g_signal_connect(web_view_, "notify::uri", G_CALLBACK(OnUriNotify), this);
  g_signal_connect(web_view_, "web-process-terminated", G_CALLBACK(OnProcessTerminated), this);
  g_signal_connect(web_view_, "user-message-received", G_CALLBACK(OnUserMessage), this);
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(web_view_, "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(web_view_, "script-dialog", G_CALLBACK(OnScriptDialog), this);
  g_signal_connect(web_view_, "enter-fullscreen", G_CALLBACK(OnEnterFullscreen), this);
  g_signal_connect(web_view_, "leave-fullscreen", G_CALLBACK(OnLeaveFullscreen), this);
  g_signal_connect(web_view_, "resource-load-started", G_CALLBACK(OnResourceLoadStarted), this);
  // Handlers on resources get the view and not the browser, and find the browser through this
  // entry. DropWebView sets it to null, which tells them that the browser has let go.
  g_object_set_data(G_OBJECT(web_view_), kBrowserKey, this);
  ConnectInputSignals();
  ConnectTlsSignals();
}

void WebBrowser::PlaceWebView() {
  if (view_ != nullptr) platform::SetNativeWidget(view_, overlay_);
  // Whether the overlay found a home in the native view shows in its parent. With one, it needs no
  // window of its own and offscreen_ stays null, which DropWebView relies on to choose how to take
  // the overlay out.
  if (gtk_widget_get_parent(overlay_) != nullptr) {
    gtk_widget_show_all(overlay_);
    return;
  }
  // No window shows the view (windowless, no parent view, or views that are
  // not widgets yet): an off-screen window still lays out and paints it.
  const int width = window_info_.width > 0 ? window_info_.width : kDefaultWidth;
  const int height = window_info_.height > 0 ? window_info_.height : kDefaultHeight;
  offscreen_ = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(offscreen_), width, height);
  gtk_widget_set_size_request(overlay_, width, height);
  gtk_container_add(GTK_CONTAINER(offscreen_), overlay_);
  gtk_widget_show_all(offscreen_);
}

// Tells the page its browser id, the main frame's id and the client's extra information. It runs
// once in Create and again when a load starts after the web process ended, because a new process
// knows none of these.
void WebBrowser::SendStart() {
  GVariant* extra = nullptr;
  if (extra_info_) {
    CefRefPtr<CefListValue> holder = new cef_framework::ListValueImpl();
    // The conversion works on lists, so the dictionary travels as the sole item of one and is
    // taken out again as child 0. The list takes over a copy, which leaves extra_info_ whole for a
    // later start.
    holder->SetDictionary(0, extra_info_->Copy(false));
    GVariant* list = ListToVariant(holder);
    extra = g_variant_get_child_value(list, 0);
    // The child holds a reference of its own, so the floating list around it can be sunk and freed
    // at once.
    g_variant_unref(g_variant_ref_sink(list));
  } else {
    // Without extra information the page gets a variant holding an empty maybe value, so the
    // message keeps one type. It is sunk so that both branches leave one owned reference, released
    // after the send.
    extra = g_variant_ref_sink(
        g_variant_new_variant(g_variant_new_maybe(G_VARIANT_TYPE_VARIANT, nullptr)));
  }
  int64 main_id = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    main_id = main_frame_->id();
  }
  SendToPage(messages::kStart,
             g_variant_new("(ix@v)", id_, static_cast<gint64>(main_id), extra));
  g_variant_unref(extra);
}

// Takes over a floating `parameters` on every path, so callers build the variant in the call and
// don't free it. On another thread the call posts itself to the UI thread, and true then means
// that the task was posted, not that the page got the message.
bool WebBrowser::SendToPage(const char* name, GVariant* parameters) {
  if (!OnThread(TID_UI)) {
    // The floating reference is made a real one to last until the task runs. The second call adds
    // its own reference through the message or the refusal path, and the task then drops this one.
    GVariant* kept = g_variant_ref_sink(parameters);
    CefRefPtr<WebBrowser> self(this);
    const std::string message_name(name);
    const bool posted = PostFunction(TID_UI, [self, message_name, kept] {
      self->SendToPage(message_name.c_str(), kept);
      g_variant_unref(kept);
    });
    // The task will not run, so the reference it would have dropped is dropped here.
    if (!posted) g_variant_unref(kept);
    return posted;
  }
  if (web_view_ == nullptr) {
    // Sinking and then releasing frees a floating variant, and leaves the count of an already
    // owned one as it was.
    g_variant_unref(g_variant_ref_sink(parameters));
    return false;
  }
  // There is no callback: the message is sent without waiting for an answer. Evaluate sends its
  // own message because it needs one.
  webkit_web_view_send_message_to_page(web_view_, webkit_user_message_new(name, parameters),
                                       nullptr, nullptr, nullptr);
  return true;
}

// A second call does nothing. Signals are cut first, so nothing that happens while the widgets go
// can call back into the browser. The windowless parts go before the view, window and overlay they
// were built over.
void WebBrowser::DropWebView() {
  if (web_view_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(web_view_, this);
  g_object_set_data(G_OBJECT(web_view_), kBrowserKey, nullptr);
  windowless_drag_.reset();
  windowless_.reset();
  if (view_ != nullptr) {
    view_->Detach();
    view_->release();
    view_ = nullptr;
  }
  // An off-screen window is the browser's own and is destroyed with the overlay inside it; a
  // parent that belongs to the native side just gives the overlay up.
  if (offscreen_ != nullptr) {
    gtk_widget_destroy(offscreen_);
    offscreen_ = nullptr;
  } else if (GtkWidget* parent = gtk_widget_get_parent(overlay_)) {
    gtk_container_remove(GTK_CONTAINER(parent), overlay_);
  }
  gtk_widget_destroy(overlay_);
  g_object_unref(overlay_);
  overlay_ = nullptr;
  // This gives back the reference sunk in MakeWebView. The null that follows is what posted tasks
  // test to see that the browser closed before they ran.
  g_object_unref(web_view_);
  web_view_ = nullptr;
}

// Null from the moment closing starts, not just at its end. Reports made through it therefore stop
// before the client hears OnBeforeClose, while GetClient still answers during that call.
CefRefPtr<CefClient> WebBrowser::LiveClient() {
  std::lock_guard<std::mutex> guard(lock_);
  return life_ == Life::kAlive ? client_ : nullptr;
}

// ---- Engine signals ----

void WebBrowser::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  static_cast<WebBrowser*>(self)->HandleLoadEvent(event);
}

gboolean WebBrowser::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                  gpointer self) {
  static_cast<WebBrowser*>(self)->HandleLoadFailed(uri ? uri : "", error);
  // No error page: the frame keeps the empty document, as the client expects.
  return TRUE;
}

void WebBrowser::HandleLoadEvent(WebKitLoadEvent event) {
  static const char* const kLoadEventNames[] = {"Load started", "Load redirected",
                                                "Load committed", "Load finished"};
  if (static_cast<unsigned>(event) < sizeof(kLoadEventNames) / sizeof(kLoadEventNames[0]))
    cef_framework::TraceRecorder::Instant("load", kLoadEventNames[event]);
  // A handler may close the browser, so this reference keeps the object alive to the end of the
  // event.
  CefRefPtr<WebBrowser> self(this);
  CefRefPtr<CefClient> client = LiveClient();
  CefRefPtr<CefLoadHandler> handler = client ? client->GetLoadHandler() : nullptr;
  CefRefPtr<WebFrame> main_frame;
  {
    std::lock_guard<std::mutex> guard(lock_);
    main_frame = main_frame_;
    // The engine is asked here, on its own thread, and the answers are cached, so CanGoBack and
    // CanGoForward can reply on other threads without touching the view.
    can_go_back_ = webkit_web_view_can_go_back(web_view_);
    can_go_forward_ = webkit_web_view_can_go_forward(web_view_);
  }
  switch (event) {
    case WEBKIT_LOAD_STARTED: {
      // A load after the renderer ended runs in a new web process, whose
      // page has to be started as the first one was.
      if (renderer_gone_ && !restart_sent_) {
        // Several loads may start before the new page reports ready. The flag lets the first of
        // them send the start; the ready message clears it together with renderer_gone_.
        restart_sent_ = true;
        SendStart();
      }
      // The view tells the new address only after its start: the client is
      // asked once it does.
      AwaitMainFrameAddress();
      // The outcome of the load before must not leak into this one: a stale failure flag would
      // suppress OnLoadEnd.
      load_failed_ = false;
      http_status_ = 0;
      SetLoading(true);
      const gchar* uri = webkit_web_view_get_uri(web_view_);
      if (uri) ReportAddress(uri);
      break;
    }
    case WEBKIT_LOAD_REDIRECTED:
      if (AskPendingMainFrame()) MainFrameMayBrowse(true);
      break;
    case WEBKIT_LOAD_COMMITTED: {
      // A false answer skips the whole commit: the sub-frames, address and status stay as they
      // were and the client hears no load start.
      if (!AskPendingMainFrame()) break;
      // The old document's sound and sub-frames end before the new address is reported, so a
      // client that looks at the frames from its handlers finds just the main one.
      EndPageAudio();
      DropSubFrames();
      if (const gchar* uri = webkit_web_view_get_uri(web_view_)) {
        main_frame->SetUrl(uri);
        ReportAddress(uri);
        security_.OnCommitted(web_view_, uri);
      }
      WebKitWebResource* resource = webkit_web_view_get_main_resource(web_view_);
      WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
      http_status_ = response ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
      // Documents that did not come over HTTP loaded fine.
      if (http_status_ == 0) http_status_ = 200;
      if (handler) handler->OnLoadStart(this, main_frame.get(), TT_EXPLICIT);
      TakeFocus(FOCUS_SOURCE_NAVIGATION);
      break;
    }
    case WEBKIT_LOAD_FINISHED:
      AskPendingMainFrame();
      // When the load is tried again the end is not reported and the loading state stays on,
      // because from the client's side the same load is still running.
      if (LoadAgainAfterTls()) break;
      // The engine finishes failed loads too. Their error was already reported by
      // HandleLoadFailed, so OnLoadEnd is left out, but the loading state still has to be turned
      // off below.
      if (!load_failed_ && handler) handler->OnLoadEnd(this, main_frame.get(), http_status_);
      SetLoading(false);
      break;
  }
}

void WebBrowser::HandleLoadFailed(const std::string& uri, GError* error) {
  // Read when the finish event follows, so that the client does not hear an error and a successful
  // end for one load.
  load_failed_ = true;
  CefRefPtr<CefClient> client = LiveClient();
  CefRefPtr<CefLoadHandler> handler = client ? client->GetLoadHandler() : nullptr;
  // A noted proxy error is more exact than the engine's own error and takes precedence. It is
  // cleared on the next line, so it explains a single failure and not the ones after it.
  const cef_errorcode_t code = proxy_error_ != ERR_NONE ? proxy_error_ : LoadErrorCode(error);
  proxy_error_ = ERR_NONE;
  const std::string text = error ? error->message : "load failed";
  FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                      "load of " + uri + " failed: " + text + " (" + std::to_string(code) + ")");
  if (code == ERR_UNKNOWN_URL_SCHEME) HandForeignScheme(uri);
  if (handler) handler->OnLoadError(this, GetMainFrame(), code, text, uri);
}

// Loading may be turned on from the address notice and again from the load start; a state that is
// already set is dropped here, so the client hears changes alone. The handler is called after the
// lock is released, because it may call getters that take the same lock.
void WebBrowser::SetLoading(bool loading) {
  CefRefPtr<CefClient> client;
  bool back = false;
  bool forward = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (loading_ == loading || life_ != Life::kAlive) return;
    loading_ = loading;
    client = client_;
    back = can_go_back_;
    forward = can_go_forward_;
  }
  if (!client) return;
  if (CefRefPtr<CefLoadHandler> handler = client->GetLoadHandler()) {
    handler->OnLoadingStateChange(this, loading, back, forward);
  }
}

// The address arrives from the address notice, the load start and the commit. The first report
// stores it, and repeats of the same text end at the comparison. Once closing has begun nothing is
// stored or told.
void WebBrowser::ReportAddress(const std::string& url) {
  CefRefPtr<CefClient> client;
  CefRefPtr<WebFrame> main_frame;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (address_ == url || life_ != Life::kAlive) return;
    address_ = url;
    client = client_;
    main_frame = main_frame_;
  }
  main_frame->SetUrl(url);
  if (!client) return;
  if (CefRefPtr<CefDisplayHandler> handler = client->GetDisplayHandler()) {
    handler->OnAddressChange(this, main_frame.get(), url);
  }
}

void WebBrowser::OnTitleNotify(GObject*, GParamSpec*, gpointer self) {
  auto* browser = static_cast<WebBrowser*>(self);
  browser->ReportTitle(webkit_web_view_get_title(browser->web_view_));
}

// Titles come from the engine's notice, from title messages and along with console lines, in no
// fixed order. Empty ones and repeats are dropped, so the client hears a title once, and a page
// without a title leaves the last one in place.
void WebBrowser::ReportTitle(const char* title) {
  const std::string text = title ? title : "";
  if (text.empty() || text == title_) return;
  title_ = text;
  CefRefPtr<CefClient> client = LiveClient();
  if (!client) return;
  if (CefRefPtr<CefDisplayHandler> handler = client->GetDisplayHandler()) {
    handler->OnTitleChange(this, text);
  }
}

void WebBrowser::OnUriNotify(GObject*, GParamSpec*, gpointer self) {
  auto* browser = static_cast<WebBrowser*>(self);
  // A started load's address: its navigation is the main frame's.
  browser->AskPendingMainFrame();
  const gchar* uri = webkit_web_view_get_uri(browser->web_view_);
  // The address of a new load comes before its start: loading begins here.
  if (webkit_web_view_is_loading(browser->web_view_)) browser->SetLoading(true);
  if (uri && *uri) browser->ReportAddress(uri);
}

void WebBrowser::OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     gpointer self) {
  auto* browser = static_cast<WebBrowser*>(self);
  CefRefPtr<WebBrowser> keep(browser);
  // From here Evaluate, FocusElement and KillRenderer refuse, RendererPid gives 0, and the next
  // load start sends the page start again. The ready message of the new process clears the flag.
  browser->renderer_gone_ = true;
  browser->EndPageAudio();
  FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                      "web process of browser " + std::to_string(browser->id_) +
                          " ended (reason " + std::to_string(reason) + ")");
  browser->DropSubFrames();
  browser->SetLoading(false);
  // The engine tells before it has reaped the process: the client hears once
  // the process is really gone, so it never finds it still there.
  auto* pending = new PendingTermination{keep, TerminationStatus(reason), browser->renderer_pid_, 0};
  // The record holds a reference to the browser, so it outlives a close during the wait. The last
  // argument frees the record when the timer ends, whichever return ended it.
  g_timeout_add_full(G_PRIORITY_DEFAULT, kReapPollMs, &WebBrowser::ReportWhenReaped, pending,
                     [](gpointer data) { delete static_cast<PendingTermination*>(data); });
}

gboolean WebBrowser::ReportWhenReaped(gpointer data) {
  auto* pending = static_cast<PendingTermination*>(data);
  // Signal 0 sends nothing and just asks whether the process exists; one that has ended but is not
  // yet reaped still counts as existing. The pid is tested first because 0 would ask about this
  // program's own process group. A browser whose page never told its pid is therefore reported at
  // the first poll.
  if (pending->pid > 0 && kill(pending->pid, 0) == 0 && ++pending->polls < kReapPolls) {
    return G_SOURCE_CONTINUE;
  }
  // The client is looked up now and not when the wait began, so a browser closed meanwhile reports
  // nothing.
  CefRefPtr<CefClient> client = pending->browser->LiveClient();
  if (!client) return G_SOURCE_REMOVE;
  if (CefRefPtr<CefRequestHandler> handler = client->GetRequestHandler()) {
    handler->OnRenderProcessTerminated(pending->browser, pending->status);
  }
  return G_SOURCE_REMOVE;
}

// Sends a page message to its handler by name. The type is compared before the handler runs,
// because unpacking a variant with a format that doesn't fit is a programming error in GLib. An
// unknown name and a wrong type both end in the log, and the message still counts as handled.
gboolean WebBrowser::OnUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  auto* browser = static_cast<WebBrowser*>(self);
  CefRefPtr<WebBrowser> keep(browser);
  const std::string name = webkit_user_message_get_name(message);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr) return FALSE;
  struct Route {
    const char* name;
    const char* type;
    void (WebBrowser::*handle)(GVariant*);
  };
  // Each type here must agree with the format its handler unpacks, so the two have to be changed
  // together.
  static const Route kRoutes[] = {
      {messages::kProcessMessage, "(sav)", &WebBrowser::OnPageProcessMessage},
      {messages::kFrame, "(xxss)", &WebBrowser::OnPageFrame},
      {messages::kFrameGone, "(x)", &WebBrowser::OnPageFrameGone},
      {messages::kConsole, "(xissis)", &WebBrowser::OnPageConsole},
      {messages::kFocusedFrame, "(x)", &WebBrowser::OnPageFocusedFrame},
      {messages::kFrameLoad, "(xb)", &WebBrowser::OnPageFrameLoad},
      {messages::kTitle, "(s)", &WebBrowser::OnPageTitle},
      {messages::kAudio, "(siiiay)", &WebBrowser::OnPageAudio},
      {messages::kAccessibilityTree, "(s)", &WebBrowser::OnPageAccessibility},
      {messages::kContentSize, "(ii)", &WebBrowser::OnPageContentSize},
  };
  // The page is up. Its process id is learned, and the marks left by an ended process are cleared.
  if (name == messages::kReady) {
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(i)"))) {
      g_variant_get(parameters, "(i)", &browser->renderer_pid_);
      browser->renderer_gone_ = false;
      browser->restart_sent_ = false;
    }
    // A new page process knows nothing of states set earlier, so they are sent at every ready
    // message, after a restart as well. This also covers a state set before the page was there.
    browser->SendAccessibilityState();
    browser->SendAutoResizeState();
    return TRUE;
  }
  for (const Route& route : kRoutes) {
    if (name != route.name) continue;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE(route.type))) break;
    (browser->*route.handle)(parameters);
    return TRUE;
  }
  FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                      "page message \"" + name + "\" refused");
  return TRUE;
}

gboolean WebBrowser::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) {
  // The client may close the browser while it decides, so a reference is held across the call.
  CefRefPtr<WebBrowser> keep(static_cast<WebBrowser*>(self));
  return keep->DecidePolicy(decision, type) ? TRUE : FALSE;
}

// Script-opened windows come here: the client decides, no view is made.
GtkWidget* WebBrowser::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  CefRefPtr<WebBrowser> keep(static_cast<WebBrowser*>(self));
  keep->DecideNewWindow(action);
  return nullptr;
}

gboolean WebBrowser::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  return PageDialogs::Answer(dialog) ? TRUE : FALSE;
}

// The engine goes on to show the page full screen; the client is told.
gboolean WebBrowser::OnEnterFullscreen(WebKitWebView*, gpointer self) {
  static_cast<WebBrowser*>(self)->ReportFullscreen(true);
  return FALSE;
}

gboolean WebBrowser::OnLeaveFullscreen(WebKitWebView*, gpointer self) {
  static_cast<WebBrowser*>(self)->ReportFullscreen(false);
  return FALSE;
}

// ---- Page messages ----

void WebBrowser::OnPageProcessMessage(GVariant* parameters) {
  const gchar* name = nullptr;
  GVariant* arguments = nullptr;
  // The name is borrowed from the message and is not freed. The arguments come as a new reference,
  // which is dropped as soon as the list has been made from them.
  g_variant_get(parameters, "(&s@av)", &name, &arguments);
  CefRefPtr<CefListValue> list = ListFromVariant(arguments);
  g_variant_unref(arguments);
  CefRefPtr<CefClient> client = LiveClient();
  if (!list || !name || !*name) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "malformed process message from the page refused");
    return;
  }
  if (!client) return;
  CefRefPtr<cef_framework::ProcessMessageImpl> received =
      cef_framework::ProcessMessageImpl::Received(name, list);
  client->OnProcessMessageReceived(this, PID_RENDERER, received.get());
}

// A report has one of three outcomes: the main frame gets the address alone, a known sub-frame
// gets name and address, and an unknown one is added. The main frame keeps the id given in Create,
// so a report with parent 0 counts as the main frame whatever its own id is.
void WebBrowser::OnPageFrame(GVariant* parameters) {
  gint64 frame_id = 0;
  gint64 parent_id = 0;
  const gchar* name = nullptr;
  const gchar* url = nullptr;
  g_variant_get(parameters, "(xx&s&s)", &frame_id, &parent_id, &name, &url);
  std::lock_guard<std::mutex> guard(lock_);
  if (life_ != Life::kAlive) return;
  if (parent_id == 0 || frame_id == main_frame_->id()) {
    main_frame_->SetUrl(url);
    return;
  }
  auto known = frames_.find(frame_id);
  if (known != frames_.end()) {
    known->second->SetName(name);
    known->second->SetUrl(url);
    return;
  }
  auto parent = frames_.find(parent_id);
  // The count includes the main frame, so at most 127 sub-frames are mirrored. The check comes
  // after the lookup, so frames already known are still updated at the limit.
  if (frames_.size() >= kMaxFramesPerBrowser) return;
  // A frame may be reported before its parent, or its parent may lie beyond the limit; it then
  // hangs under the main frame.
  CefRefPtr<WebFrame> frame =
      new WebFrame(this, frame_id, parent != frames_.end() ? parent->second : main_frame_, name);
  frame->SetUrl(url);
  frames_[frame_id] = frame;
}

void WebBrowser::OnPageFrameGone(GVariant* parameters) {
  gint64 frame_id = 0;
  g_variant_get(parameters, "(x)", &frame_id);
  CefRefPtr<WebFrame> gone;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = frames_.find(frame_id);
    // The main frame lives as long as the browser, so a message can't remove it.
    if (it == frames_.end() || it->second == main_frame_) return;
    gone = it->second;
    frames_.erase(it);
    // Focus goes back to the main frame, so the focused id does not go on naming a frame that is
    // gone.
    if (focused_frame_id_ == frame_id) focused_frame_id_ = main_frame_->id();
  }
  gone->Detach();
}

void WebBrowser::OnPageFrameLoad(GVariant* parameters) {
  gint64 frame_id = 0;
  gboolean finished = FALSE;
  g_variant_get(parameters, "(xb)", &frame_id, &finished);
  CefRefPtr<WebFrame> frame = FindFrame(frame_id);
  CefRefPtr<CefClient> client = LiveClient();
  // The main frame's loads are reported from the engine's load events, so reporting them here as
  // well would tell the client twice.
  if (!frame || frame->IsMain() || !client) return;
  CefRefPtr<CefLoadHandler> handler = client->GetLoadHandler();
  if (!handler) return;
  if (finished) {
    // The page's message carries no status. It is looked up by the frame's address among the
    // responses noted in OnResourceResponse.
    handler->OnLoadEnd(this, frame.get(), DocumentStatus(frame->GetURL().ToString()));
    return;
  }
  // The sub-frame's new document is the first sign of its navigation here;
  // a cancel stops what of it is still loading.
  if (AskBeforeBrowse(frame, frame->GetURL().ToString(), false)) {
    frame->ExecuteJavaScript("window.stop()", std::string(), 0);
    return;
  }
  handler->OnLoadStart(this, frame.get(), TT_EXPLICIT);
}

void WebBrowser::OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                                       WebKitURIRequest*, gpointer) {
  // The resource may outlive the browser, never the view.
  g_signal_connect_object(resource, "notify::response", G_CALLBACK(OnResourceResponse), view,
                          static_cast<GConnectFlags>(0));
  g_signal_connect_object(resource, "failed", G_CALLBACK(OnResourceFailed), view,
                          static_cast<GConnectFlags>(0));
}

// Notes the status of document responses by address, so a sub-frame's load end can tell it.
// Scripts, images and other types are passed over, which keeps them from pushing documents out of
// the limited store.
void WebBrowser::OnResourceResponse(GObject* resource, GParamSpec*, gpointer view) {
  auto* browser = static_cast<WebBrowser*>(g_object_get_data(G_OBJECT(view), kBrowserKey));
  WebKitURIResponse* response = webkit_web_resource_get_response(WEBKIT_WEB_RESOURCE(resource));
  if (!browser || !response) return;
  const gchar* mime = webkit_uri_response_get_mime_type(response);
  const gchar* uri = webkit_uri_response_get_uri(response);
  const std::string type = mime ? mime : "";
  if (!uri || (type != "text/html" && type != "application/xhtml+xml")) return;
  auto known = browser->document_statuses_.find(uri);
  // The order list and the map hold the same addresses, one entry for each. A known address has
  // its status replaced and keeps its place. A new one at the limit of 64 first pushes out the
  // address noted longest ago.
  if (known == browser->document_statuses_.end()) {
    if (browser->status_order_.size() >= kMaxDocumentStatuses) {
      browser->document_statuses_.erase(browser->status_order_.front());
      browser->status_order_.pop_front();
    }
    browser->status_order_.push_back(uri);
  }
  browser->document_statuses_[uri] = static_cast<int>(webkit_uri_response_get_status_code(response));
}

// An unknown address and a status of 0, as from a document that did not come over HTTP, both give
// 200. A noted 404 stays 404.
int WebBrowser::DocumentStatus(const std::string& url) const {
  auto known = document_statuses_.find(url);
  return known == document_statuses_.end() || known->second == 0 ? 200 : known->second;
}

void WebBrowser::OnPageTitle(GVariant* parameters) {
  const gchar* title = nullptr;
  g_variant_get(parameters, "(&s)", &title);
  ReportTitle(title);
}

// The frames are taken out of the map under the lock and collected, then detached after it is
// released. The main frame stays and gets the focus, whose old holder may have been among those
// dropped.
void WebBrowser::DropSubFrames() {
  std::vector<CefRefPtr<WebFrame>> gone;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = frames_.begin(); it != frames_.end();) {
      if (it->second == main_frame_) {
        ++it;
        continue;
      }
      gone.push_back(it->second);
      it = frames_.erase(it);
    }
    if (main_frame_) focused_frame_id_ = main_frame_->id();
  }
  for (const auto& frame : gone) frame->Detach();
}

void WebBrowser::OnPageConsole(GVariant* parameters) {
  gint64 frame_id = 0;
  gint32 level = 0;
  const gchar* text = nullptr;
  const gchar* source = nullptr;
  gint32 line_number = 0;
  const gchar* title = nullptr;
  g_variant_get(parameters, "(xi&s&si&s)", &frame_id, &level, &text, &source, &line_number,
                &title);
  // The engine tells the title later than the page's script runs.
  ReportTitle(title);
  CefBrowserConsoleLine line;
  line.frame_id = frame_id;
  line.level = ConsoleSeverity(level);
  line.message = text;
  line.source = source;
  line.line = line_number;
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Once closing has begun the line is neither kept nor logged. Without a client, but still
    // alive, it is both kept and logged.
    if (life_ != Life::kAlive) return;
    console_.push_back(line);
    client = client_;
  }
  FrameworkLog::Write(line.level, line.source.c_str(), line.line,
                      "CONSOLE: \"" + line.message + "\"");
  if (!client) return;
  if (CefRefPtr<CefDisplayHandler> handler = client->GetDisplayHandler()) {
    handler->OnConsoleMessage(this, line.level, line.message, line.source, line.line);
  }
}

void WebBrowser::OnPageFocusedFrame(GVariant* parameters) {
  gint64 frame_id = 0;
  g_variant_get(parameters, "(x)", &frame_id);
  std::lock_guard<std::mutex> guard(lock_);
  // An id that is not mirrored, such as one beyond the frame limit, is ignored and the focus stays
  // where it was.
  if (frames_.count(frame_id)) focused_frame_id_ = frame_id;
}

CefRefPtr<WebFrame> WebBrowser::FindFrame(int64 id) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = frames_.find(id);
  return it == frames_.end() ? nullptr : it->second;
}

// ---- Closing ----

void WebBrowser::CloseBrowser(bool force_close) {
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self, force_close] { self->StartClose(force_close); });
}

// False means that the browser is not closed yet: the wrong thread, a client that closes it later,
// or a window that has not gone. When the window closes within the call, the answer is already
// true.
bool WebBrowser::TryCloseBrowser() {
  if (!OnThread(TID_UI)) return false;
  StartClose(false);
  std::lock_guard<std::mutex> guard(lock_);
  return life_ == Life::kClosed;
}

// Asks in turn: first the client, then the window. Either may put the close off, and the browser
// then ends through a later call or through OnWindowGone. With force, or without a client, nobody
// is asked.
void WebBrowser::StartClose(bool force) {
  CefRefPtr<CefClient> client = LiveClient();
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (life_ != Life::kAlive) return;
  }
  if (!force && client) {
    CefRefPtr<CefLifeSpanHandler> handler = client->GetLifeSpanHandler();
    // True: the client closes the browser itself later.
    if (handler && handler->DoClose(this)) return;
    // The window's delegate decides; the browser goes when the window does.
    if (AskWindowToClose()) return;
  }
  FinishClose();
}

// False when no native window holds the browser, as with windowless ones; no window will then
// report its end, so the caller has to finish the close itself.
bool WebBrowser::AskWindowToClose() {
  NSWindow* window = view_ != nullptr ? view_->window() : nullptr;
  if (window == nullptr) return false;
  window->performClose(nil);
  return true;
}

// Reached from the native view's callback. It may come during or after a close from the other
// side, and the life check in FinishClose makes that call do nothing.
void WebBrowser::OnWindowGone() { FinishClose(); }

// Without a parent view, or when windowless, view_ stays null and PlaceWebView gives the overlay
// an off-screen window.
void WebBrowser::MakeView() {
  auto* parent = static_cast<NSView*>(window_info_.parent_view);
  if (parent == nullptr || window_info_.windowless_rendering_enabled) return;
  const NSRect frame =
      NSMakeRect(window_info_.x, window_info_.y, window_info_.width, window_info_.height);
  // By id, so the view keeps no browser alive.
  const int id = id_;
  view_ = cef_framework::BrowserView::Create(parent, frame, [id] {
    if (CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(id)) browser->OnWindowGone();
  });
}

void WebBrowser::CloseForShutdown() {
  // At shutdown every page goes: its web process is ended, not left to linger.
  if (web_view_ != nullptr && !renderer_gone_) {
    // The signals are cut first, so ending the process here is not reported to the client as a
    // renderer that terminated. FinishClose still tells it that the browser closes.
    g_signal_handlers_disconnect_by_data(web_view_, this);
    webkit_web_view_terminate_web_process(web_view_);
  }
  FinishClose();
}

// The common end of every close, and it runs once: the first call leaves kAlive and later ones
// return at the check. OnBeforeClose is heard while the frames and the client are still in place,
// so the client can look at the browser one last time; then they are let go.
void WebBrowser::FinishClose() {
  // Removing the browser from the list may drop the last other reference, so this one carries the
  // object to the end of the method.
  CefRefPtr<WebBrowser> self(this);
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (life_ != Life::kAlive) return;
    life_ = Life::kClosing;
    client = client_;
  }
  if (client) {
    EndPageAudio();
    if (CefRefPtr<CefLifeSpanHandler> handler = client->GetLifeSpanHandler()) {
      handler->OnBeforeClose(this);
    }
  }
  std::map<int64, CefRefPtr<WebFrame>> frames;
  {
    // The frames are moved out under the lock and detached outside it. Getters that run from now
    // on find an empty map.
    std::lock_guard<std::mutex> guard(lock_);
    life_ = Life::kClosed;
    frames.swap(frames_);
    client_ = nullptr;
  }
  for (auto& entry : frames) entry.second->Detach();
  DropInput();
  DropWebView();
  // Last, so a callback that finds the browser by id during the teardown still gets the object,
  // and is turned away by its life state.
  BrowserList::Get().Remove(id_);
}

// ---- CefBrowser ----

bool WebBrowser::IsSame(CefRefPtr<CefBrowser> that) {
  return that && that->GetIdentifier() == id_;
}

bool WebBrowser::HasDocument() {
  std::lock_guard<std::mutex> guard(lock_);
  return life_ == Life::kAlive && !main_frame_->GetURL().empty();
}

CefRefPtr<CefFrame> WebBrowser::GetMainFrame() {
  std::lock_guard<std::mutex> guard(lock_);
  return main_frame_.get();
}

CefRefPtr<CefFrame> WebBrowser::GetFocusedFrame() {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = frames_.find(focused_frame_id_);
  // A focused id missing from the map falls back to the main frame, which is also the answer after
  // the close has emptied the map.
  return it == frames_.end() ? main_frame_.get() : it->second.get();
}

CefRefPtr<CefFrame> WebBrowser::GetFrame(int64 identifier) {
  return FindFrame(identifier).get();
}

// Names may repeat. The map is ordered by id, so the frame with the lowest id wins.
CefRefPtr<CefFrame> WebBrowser::GetFrame(const CefString& name) {
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& entry : frames_) {
    if (entry.second->GetName() == name) return entry.second.get();
  }
  return nullptr;
}

size_t WebBrowser::GetFrameCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return frames_.size();
}

void WebBrowser::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  identifiers.clear();
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& entry : frames_) identifiers.push_back(entry.first);
}

void WebBrowser::GetFrameNames(std::vector<CefString>& names) {
  names.clear();
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& entry : frames_) names.push_back(entry.second->GetName());
}

// The answer dates from the last load event, when the engine was asked.
bool WebBrowser::CanGoBack() {
  std::lock_guard<std::mutex> guard(lock_);
  return can_go_back_;
}

bool WebBrowser::CanGoForward() {
  std::lock_guard<std::mutex> guard(lock_);
  return can_go_forward_;
}

// Like the other navigation calls below, this may come from any thread. The view is tested inside
// the task, because the browser can close between the call and the task.
void WebBrowser::GoBack() {
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self] {
    if (self->web_view_) webkit_web_view_go_back(self->web_view_);
  });
}

void WebBrowser::GoForward() {
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self] {
    if (self->web_view_) webkit_web_view_go_forward(self->web_view_);
  });
}

bool WebBrowser::IsLoading() {
  std::lock_guard<std::mutex> guard(lock_);
  return loading_;
}

void WebBrowser::Reload() {
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self] {
    if (self->web_view_) webkit_web_view_reload(self->web_view_);
  });
}

void WebBrowser::StopLoad() {
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self] {
    if (self->web_view_) webkit_web_view_stop_loading(self->web_view_);
  });
}

bool WebBrowser::SendProcessMessage(CefProcessId target_process,
                                    CefRefPtr<CefProcessMessage> message) {
  if (target_process != PID_RENDERER || !message || !message->IsValid()) return false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (life_ != Life::kAlive) return false;
  }
  cef_framework::TraceRecorder::Instant("ipc", "ProcessMessage " + message->GetName().ToString());
  // The name and arguments are written into the variant now, on the caller's thread, so the task
  // that may carry them over does not touch the message object.
  GVariant* parameters = g_variant_new("(s@av)", message->GetName().ToString().c_str(),
                                       ListToVariant(message->GetArgumentList()));
  const bool sent = SendToPage(messages::kProcessMessage, parameters);
  // The contents have already been written out, and a later change would not reach the page.
  // Locking the message makes that visible to the caller.
  if (auto* impl = dynamic_cast<cef_framework::ProcessMessageImpl*>(message.get())) {
    impl->SetReadOnly();
  }
  return sent;
}

// ---- CefBrowserHost ----

CefRefPtr<CefClient> WebBrowser::GetClient() {
  std::lock_guard<std::mutex> guard(lock_);
  return client_;
}

// A windowless browser has no handle. Otherwise the browser's own view comes first, then the view
// named at creation, then the parent.
CefWindowHandle WebBrowser::GetWindowHandle() {
  if (window_info_.windowless_rendering_enabled) return nullptr;
  if (view_ != nullptr) return view_;
  return window_info_.view ? window_info_.view : window_info_.parent_view;
}

void WebBrowser::SetFocus(bool focus) {
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self, focus] {
    // Just gaining focus acts; a call with false leaves the focus where it is.
    if (focus && self->web_view_) gtk_widget_grab_focus(GTK_WIDGET(self->web_view_));
  });
}

double WebBrowser::GetZoomLevel() {
  std::lock_guard<std::mutex> guard(lock_);
  return zoom_level_;
}

// The level is stored at once, so GetZoomLevel agrees before the task has run. The engine takes a
// factor and not a level: level 0 gives 1, level 2 gives 1.2 times 1.2, or 1.44, and level -1
// about 0.83.
void WebBrowser::SetZoomLevel(double zoom_level) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    zoom_level_ = zoom_level;
  }
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self, zoom_level] {
    // Each level is 20% larger than the one below, as zoom levels go.
    if (self->web_view_) webkit_web_view_set_zoom_level(self->web_view_, std::pow(1.2, zoom_level));
  });
}

void WebBrowser::WasHidden(bool hidden) {
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self, hidden] {
    if (self->overlay_) gtk_widget_set_visible(self->overlay_, !hidden);
    if (self->windowless_) self->windowless_->SetHidden(hidden);
  });
}

bool WebBrowser::IsWindowRenderingDisabled() {
  return window_info_.windowless_rendering_enabled != 0;
}

void WebBrowser::SetMouseCursorChangeDisabled(bool disabled) {
  std::lock_guard<std::mutex> guard(lock_);
  cursor_change_disabled_ = disabled;
}

bool WebBrowser::IsMouseCursorChangeDisabled() {
  std::lock_guard<std::mutex> guard(lock_);
  return cursor_change_disabled_;
}

void WebBrowser::SetAccessibilityState(cef_state_t accessibility_state) {
  static const char* const kNames[] = {"default", "enabled", "disabled"};
  const int index = static_cast<int>(accessibility_state);
  // The value indexes the three names below, so anything outside 0 to 2 is refused before it is
  // used.
  if (index < 0 || index > 2) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "SetAccessibilityState: unknown state refused");
    return;
  }
  Json::Value entry(Json::objectValue);
  entry["kind"] = "accessibility";
  entry["browser"] = id_;
  entry["state"] = kNames[index];
  platform::PlatformJournal::Record(entry);
  // The default state is put in the journal but changes nothing: a state set earlier stays in
  // force.
  if (accessibility_state == STATE_DEFAULT) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    accessibility_on_ = accessibility_state == STATE_ENABLED;
  }
  SendAccessibilityState();
}

// ---- Any thread ----

void WebBrowser::ExecuteJavaScriptIn(int64 frame_id, const std::string& code,
                                     const std::string& url, int line) {
  SendToPage(messages::kExecute, g_variant_new("(xssi)", static_cast<gint64>(frame_id),
                                               code.c_str(), url.c_str(), line));
}

// The main frame loads through the view and a sub-frame through a message to the page.
// LoadInFailedFrame gets the first chance at a sub-frame's address, and the message is sent when
// it declines.
void WebBrowser::LoadUrlIn(int64 frame_id, const std::string& url) {
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self, frame_id, url] {
    if (!self->web_view_) return;
    bool main = false;
    {
      std::lock_guard<std::mutex> guard(self->lock_);
      main = self->main_frame_ && self->main_frame_->id() == frame_id;
    }
    if (main) {
      webkit_web_view_load_uri(self->web_view_, url.c_str());
    } else if (!self->LoadInFailedFrame(frame_id, url)) {
      self->SendToPage(messages::kLoadUrl,
                       g_variant_new("(xs)", static_cast<gint64>(frame_id), url.c_str()));
    }
  });
}

int64 WebBrowser::focused_frame_id() {
  std::lock_guard<std::mutex> guard(lock_);
  return focused_frame_id_;
}

// ---- Test hooks ----

std::vector<CefBrowserConsoleLine> WebBrowser::console_lines() {
  std::lock_guard<std::mutex> guard(lock_);
  return console_;
}

// False means that nothing was sent and `done` will not be called. After true it is called once
// from OnEvaluated, with the page's answer or with a text telling why there is none.
bool WebBrowser::Evaluate(const std::string& frame_element_id, const std::string& script,
                          CefBrowserEvalCallback done) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (life_ != Life::kAlive) return false;
  }
  if (web_view_ == nullptr || renderer_gone_) return false;
  // The request is owned by the pending message until OnEvaluated takes it into a unique pointer,
  // which frees it on every path there.
  auto* request = new EvalRequest{this, std::move(done)};
  webkit_web_view_send_message_to_page(
      web_view_,
      webkit_user_message_new(messages::kEvaluate,
                              g_variant_new("(ss)", frame_element_id.c_str(), script.c_str())),
      nullptr, &WebBrowser::OnEvaluated, request);
  return true;
}

void WebBrowser::OnEvaluated(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<EvalRequest> request(static_cast<EvalRequest*>(data));
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
  bool ok = false;
  // This text stands when no reply comes, which is how a process that ended before answering shows
  // up.
  std::string text = "the renderer process is gone";
  if (reply) {
    GVariant* parameters = webkit_user_message_get_parameters(reply);
    if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bs)"))) {
      gboolean answer = FALSE;
      const gchar* value = nullptr;
      g_variant_get(parameters, "(b&s)", &answer, &value);
      ok = answer;
      // The value is borrowed from the reply, so it is copied before the reply is released below.
      text = value;
    } else {
      text = "malformed answer from the page";
    }
    g_object_unref(reply);
  }
  if (error) g_error_free(error);
  if (request->done) request->done(ok, text);
}

// True means that the request was sent, not that the element took the focus.
bool WebBrowser::FocusElement(bool has_element, const std::string& element_id) {
  if (web_view_ == nullptr || renderer_gone_) return false;
  return SendToPage(messages::kFocus, g_variant_new("(bs)", has_element, element_id.c_str()));
}

// Refuses until the page has told its process id. The signals stay connected, unlike in
// CloseForShutdown, so the client hears of the end with the killed status.
bool WebBrowser::KillRenderer() {
  if (web_view_ == nullptr || renderer_gone_ || renderer_pid_ == 0) return false;
  webkit_web_view_terminate_web_process(web_view_);
  return true;
}

// renderer_pid_ keeps the old number after the process has ended, so the flag decides whether it
// still means anything.
int WebBrowser::RendererPid() { return renderer_gone_ ? 0 : renderer_pid_; }

}  // namespace cef_webkit

namespace cef_webkit {

// ---- Windowless ----

void WebBrowser::StartWindowless(const CefBrowserSettings& settings) {
  // Needs the off-screen window from PlaceWebView, so it has to run after it.
  if (!window_info_.windowless_rendering_enabled || offscreen_ == nullptr) return;
  // By id, so the painter keeps no browser alive.
  const int id = id_;
  windowless_.reset(new WindowlessView(
      this, web_view_, offscreen_, overlay_, settings.windowless_frame_rate,
      [id]() -> CefRefPtr<CefRenderHandler> {
        // The handler is looked up for each use through LiveClient, so painting finds none once
        // the browser has begun to close.
        CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(id);
        CefRefPtr<CefClient> client = browser ? browser->LiveClient() : nullptr;
        return client ? client->GetRenderHandler() : nullptr;
      }));
  windowless_drag_.reset(new WindowlessDrag(this, web_view_));
}

// Brings the windowless calls below onto the UI thread; for a browser with a window, or a closed
// one, the work is dropped. Callers capture their arguments by value, because those are gone by
// the time the task runs.
void WebBrowser::WithWindowless(std::function<void(WindowlessView*)> work) {
  CefRefPtr<WebBrowser> self(this);
  PostFunction(TID_UI, [self, work] {
    if (self->windowless_) work(self->windowless_.get());
  });
}

// 0 stands for no answer: a call off the UI thread or a browser that is not windowless.
int WebBrowser::GetWindowlessFrameRate() {
  return OnThread(TID_UI) && windowless_ ? windowless_->frame_rate() : 0;
}

void WebBrowser::SetWindowlessFrameRate(int frame_rate) {
  WithWindowless([frame_rate](WindowlessView* view) { view->SetFrameRate(frame_rate); });
}

void WebBrowser::WasResized() {
  WithWindowless([](WindowlessView* view) { view->Resize(); });
}

// A changed screen is treated like a changed size, and the view's Resize does the work for both.
void WebBrowser::NotifyScreenInfoChanged() {
  WithWindowless([](WindowlessView* view) { view->Resize(); });
}

void WebBrowser::Invalidate(cef_paint_element_type_t type) {
  // On the UI thread at once: a view paint asks for the popup inside its call.
  if (OnThread(TID_UI)) {
    if (windowless_) windowless_->Invalidate(type);
    return;
  }
  WithWindowless([type](WindowlessView* view) { view->Invalidate(type); });
}

void WebBrowser::SendKeyEvent(const CefKeyEvent& event) {
  WithWindowless([event](WindowlessView* view) { view->Key(event); });
}

void WebBrowser::SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type,
                                     bool mouseUp, int clickCount) {
  WithWindowless([=](WindowlessView* view) { view->MouseClick(event, type, mouseUp, clickCount); });
}

void WebBrowser::SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) {
  WithWindowless([=](WindowlessView* view) { view->MouseMove(event, mouseLeave); });
}

void WebBrowser::SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY) {
  WithWindowless([=](WindowlessView* view) { view->Wheel(event, deltaX, deltaY); });
}

void WebBrowser::SendTouchEvent(const CefTouchEvent& event) {
  WithWindowless([event](WindowlessView* view) { view->Touch(event); });
}

void WebBrowser::SendFocusEvent(bool setFocus) {
  WithWindowless([setFocus](WindowlessView* view) { view->Focus(setFocus); });
}

// The replacement range and the caret offset are not passed on; the text alone reaches the view.
void WebBrowser::ImeCommitText(const CefString& text, const CefRange&, int) {
  const std::string utf8 = text.ToString();
  WithWindowless([utf8](WindowlessView* view) { view->CommitText(utf8); });
}

void WebBrowser::ImeSetComposition(const CefString& text,
                                   const std::vector<CefCompositionUnderline>&, const CefRange&,
                                   const CefRange& selection_range) {
  const std::string utf8 = text.ToString();
  // The caret sits at the selection's end, or after the text without one.
  const std::u16string units = text.ToString16();
  unsigned cursor = selection_range.to == UINT32_MAX
                        ? static_cast<unsigned>(g_utf8_strlen(utf8.c_str(), -1))
                        : selection_range.to;
  // An end beyond the text is cut back to its length: an end of 9 over "abc" gives 3.
  if (cursor > units.size()) cursor = static_cast<unsigned>(units.size());
  WithWindowless([utf8, cursor](WindowlessView* view) { view->SetComposition(utf8, cursor); });
}

void WebBrowser::ImeFinishComposingText(bool) {
  WithWindowless([](WindowlessView* view) { view->FinishComposition(); });
}

void WebBrowser::ImeCancelComposition() {
  WithWindowless([](WindowlessView* view) { view->CancelComposition(); });
}

}  // namespace cef_webkit
