// A browser's navigation decisions: links meant for another tab, pop-ups,
// addresses of schemes the engine cannot load (handed to the system when the
// client allows), full screen, and documents of sub-frames that failed.
#include <gdk/gdk.h>

#include <string>

#include "AppKit/NSWorkspace.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "channel/UserMessages.h"
#include "framework/FrameworkContext.h"
#include "framework/FrameworkLog.h"
#include "ui/BrowserList.h"
#include "ui/LoadErrors.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;

namespace {

constexpr guint kMiddleButton = 2;
// Stand-in frames of failed sub-frames kept for their error page's load.
constexpr size_t kMaxFailedFrames = 16;

// Schemes the engine loads itself; registered custom schemes come on top.
const char* const kEngineSchemes[] = {"http",  "https", "file",       "data",
                                      "about", "blob",  "javascript", "chrome-extension"};

// Lower-cased; empty when the address starts with no scheme.
std::string SchemeOf(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  const char* scheme = uri ? g_uri_get_scheme(uri) : nullptr;
  gchar* lowered = scheme ? g_ascii_strdown(scheme, -1) : nullptr;
  const std::string result = lowered ? lowered : "";
  g_free(lowered);
  if (uri) g_uri_unref(uri);
  return result;
}

bool EngineLoads(const std::string& scheme) {
  for (const char* known : kEngineSchemes) {
    if (scheme == known) return true;
  }
  for (const auto& custom : cef_framework::FrameworkContext::Get().schemes().Registered()) {
    if (custom.first == scheme) return true;
  }
  return false;
}

std::string RequestUri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

// A click meant for another tab: the middle button, or a link clicked with
// Control (Shift brings the tab to the front).
cef_window_open_disposition_t TabDisposition(WebKitNavigationAction* action) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
    return WOD_CURRENT_TAB;
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  const bool middle = webkit_navigation_action_get_mouse_button(action) == kMiddleButton;
  if (!middle && !(modifiers & GDK_CONTROL_MASK)) return WOD_CURRENT_TAB;
  return (modifiers & GDK_SHIFT_MASK) ? WOD_NEW_FOREGROUND_TAB : WOD_NEW_BACKGROUND_TAB;
}

}  // namespace

bool WebBrowser::DecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return DecideResponse(decision);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return false;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Pop-ups never get a browser of their own: the client decides what
    // else happens to them.
    DecideNewWindow(action);
    webkit_policy_decision_ignore(decision);
    return true;
  }
  if (!DecideNavigation(action)) return false;
  webkit_policy_decision_ignore(decision);
  return true;
}

bool WebBrowser::DecideResponse(WebKitPolicyDecision* decision) {
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (RefuseCancelledDocument(response_decision)) return true;
  const cef_errorcode_t error =
      ProxyNetworkError(webkit_response_policy_decision_get_response(response_decision));
  if (error == ERR_NONE) return false;
  // The network failed behind the proxy: the load fails as it would have
  // without one.
  if (webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) {
    proxy_error_ = error;
  } else {
    // The ignored answer reaches the sub-frame as an interrupted load.
    WebKitURIRequest* request = webkit_response_policy_decision_get_request(response_decision);
    std::lock_guard<std::mutex> guard(lock_);
    if (sub_frame_proxy_errors_.size() >= kMaxFailedFrames) sub_frame_proxy_errors_.clear();
    sub_frame_proxy_errors_[webkit_uri_request_get_uri(request)] = error;
  }
  webkit_policy_decision_ignore(decision);
  return true;
}

bool WebBrowser::DecideNavigation(WebKitNavigationAction* action) {
  const std::string url = RequestUri(action);
  const std::string scheme = SchemeOf(url);
  // Over a shown page the engine would replace it with an empty one: the
  // page stays and the failure is told as the engine tells a first load's.
  if (!scheme.empty() && !EngineLoads(scheme) && webkit_web_view_get_main_resource(web_view_)) {
    HandForeignScheme(url);
    CefRefPtr<CefClient> client = LiveClient();
    CefRefPtr<CefLoadHandler> handler = client ? client->GetLoadHandler() : nullptr;
    if (handler)
      handler->OnLoadError(this, GetMainFrame(), ERR_UNKNOWN_URL_SCHEME, "unknown URL scheme", url);
    return true;
  }
  const cef_window_open_disposition_t disposition = TabDisposition(action);
  CefRefPtr<CefClient> client = LiveClient();
  CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
  if (disposition != WOD_CURRENT_TAB && handler &&
      handler->OnOpenURLFromTab(this, GetMainFrame(), url, disposition,
                                webkit_navigation_action_is_user_gesture(action))) {
    return true;
  }
  RememberNavigation(action);
  return false;
}

void WebBrowser::DecideNewWindow(WebKitNavigationAction* action) {
  CefRefPtr<CefClient> client = LiveClient();
  CefRefPtr<CefLifeSpanHandler> handler = client ? client->GetLifeSpanHandler() : nullptr;
  if (!handler) return;
  const gchar* name = webkit_navigation_action_get_frame_name(action);
  const cef_window_open_disposition_t disposition =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED
          ? WOD_NEW_FOREGROUND_TAB
          : WOD_NEW_POPUP;
  CefPopupFeatures features;
  CefWindowInfo window_info;
  CefRefPtr<CefClient> popup_client = client;
  CefBrowserSettings settings;
  bool no_script_access = false;
  const bool cancelled =
      handler->OnBeforePopup(this, GetMainFrame(), RequestUri(action), name ? name : "",
                             disposition, webkit_navigation_action_is_user_gesture(action),
                             features, window_info, popup_client, settings, &no_script_access);
  if (!cancelled) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "pop-up browsers are not made for pages; the pop-up is dropped");
  }
}

void WebBrowser::HandForeignScheme(const std::string& url) {
  CefRefPtr<CefClient> client = LiveClient();
  if (!client) return;
  bool allow = false;
  if (CefRefPtr<CefRequestHandler> handler = client->GetRequestHandler())
    handler->OnProtocolExecution(this, url, allow);
  if (allow) {
    NSString* text = NSString::stringWithUTF8String(url.c_str());
    NSURL* parsed = text ? NSURL::URLWithString(text) : nullptr;
    if (parsed) NSWorkspace::sharedWorkspace()->openURL(parsed);
  }
  // As for any failed navigation, the frame is at the failed address when
  // the client hears of the failure.
  CefRefPtr<WebFrame> frame;
  {
    std::lock_guard<std::mutex> guard(lock_);
    frame = main_frame_;
  }
  frame->SetUrl(url);
}

void WebBrowser::ReportFullscreen(bool fullscreen) {
  CefRefPtr<CefClient> client = LiveClient();
  CefRefPtr<CefDisplayHandler> handler = client ? client->GetDisplayHandler() : nullptr;
  if (handler) handler->OnFullscreenModeChange(this, fullscreen);
}

void WebBrowser::OnResourceFailed(WebKitWebResource* resource, GError* error, gpointer view) {
  auto* browser = static_cast<WebBrowser*>(g_object_get_data(G_OBJECT(view), kBrowserDataKey));
  if (!browser) return;
  // The main document's failure comes as the view's load failure.
  if (webkit_web_view_get_main_resource(WEBKIT_WEB_VIEW(view)) == resource) return;
  const gchar* uri = webkit_web_resource_get_uri(resource);
  if (uri) browser->HandleSubFrameFailure(uri, error);
}

void WebBrowser::HandleSubFrameFailure(const std::string& url, const GError* error) {
  CefRefPtr<CefClient> client = LiveClient();
  CefRefPtr<CefLoadHandler> handler = client ? client->GetLoadHandler() : nullptr;
  if (!handler) return;
  CefRefPtr<WebFrame> failed;
  cef_errorcode_t code = LoadErrorCode(error);
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto proxied = sub_frame_proxy_errors_.find(url);
    if (proxied != sub_frame_proxy_errors_.end()) {
      code = proxied->second;
      sub_frame_proxy_errors_.erase(proxied);
    }
    for (const auto& entry : frames_) {
      if (entry.second != main_frame_ && entry.second->GetURL().ToString() == url) {
        failed = entry.second;
        break;
      }
    }
    if (!failed && main_frame_) {
      // A frame whose first document failed never had a window: a stand-in
      // frame whose loads go to the element that asked for the address.
      if (failed_frames_.size() >= kMaxFailedFrames) failed_frames_.erase(failed_frames_.begin());
      failed = new WebFrame(this, BrowserList::NextMainFrameId(), main_frame_, std::string());
      failed->SetUrl(url);
      failed_frames_[failed->id()] = url;
    }
  }
  if (!failed) return;
  handler->OnLoadError(this, failed.get(), code,
                       code == LoadErrorCode(error) && error ? error->message : "load failed", url);
}

bool WebBrowser::LoadInFailedFrame(int64 frame_id, const std::string& url) {
  std::string failed_url;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto known = failed_frames_.find(frame_id);
    if (known == failed_frames_.end()) return false;
    failed_url = known->second;
    failed_frames_.erase(known);
  }
  SendToPage(messages::kLoadUrlInFailedFrame,
             g_variant_new("(ss)", failed_url.c_str(), url.c_str()));
  return true;
}

}  // namespace cef_webkit
