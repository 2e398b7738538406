// The client's say before a frame navigates. The engine's navigation
// decision does not tell which frame navigates, so the decision is only
// remembered by address; the client is asked once the frame is certain: the
// view's own load start or redirect for the main frame, the page's report of
// a new document for a sub-frame. A sub-frame's navigation is thus never
// taken for the main frame's.
#include <string>

#include "net/ResourceRequest.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

namespace {

// Navigations allowed but not started yet (most never wait long).
constexpr size_t kMaxPendingNavigations = 16;

struct TransitionOf {
  WebKitNavigationType type;
  cef_transition_type_t transition;
};
const TransitionOf kTransitions[] = {
    {WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, TT_LINK},
    {WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED, TT_FORM_SUBMIT},
    {WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED, TT_FORM_SUBMIT},
    {WEBKIT_NAVIGATION_TYPE_RELOAD, TT_RELOAD},
};

cef_transition_type_t TransitionFor(WebKitNavigationType type) {
  for (const auto& entry : kTransitions) {
    if (entry.type == type) return entry.transition;
  }
  return TT_EXPLICIT;
}

}  // namespace

void WebBrowser::RememberNavigation(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri) return;
  const gchar* method = webkit_uri_request_get_http_method(request);
  if (pending_navigations_.size() >= kMaxPendingNavigations) pending_navigations_.pop_front();
  pending_navigations_.push_back(
      {uri, method && *method ? method : "GET", webkit_navigation_action_is_user_gesture(action) != 0,
       TransitionFor(webkit_navigation_action_get_navigation_type(action))});
}

WebBrowser::PendingNavigation WebBrowser::TakeNavigation(const std::string& url) {
  for (auto it = pending_navigations_.begin(); it != pending_navigations_.end(); ++it) {
    if (it->url != url) continue;
    PendingNavigation found = *it;
    pending_navigations_.erase(it);
    return found;
  }
  // A load the engine decided without asking (a first document, history).
  return {url, "GET", false, TT_EXPLICIT};
}

bool WebBrowser::AskBeforeBrowse(CefRefPtr<WebFrame> frame, const std::string& url,
                                 bool is_redirect) {
  CefRefPtr<CefClient> client = LiveClient();
  CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
  const PendingNavigation navigation = TakeNavigation(url);
  if (!handler || !frame) return false;
  CefRefPtr<ResourceRequest> request =
      new ResourceRequest(url, navigation.method, CefRequest::HeaderMap(), navigation.transition);
  return handler->OnBeforeBrowse(this, frame.get(), request.get(), navigation.user_gesture,
                                 is_redirect);
}

bool WebBrowser::MainFrameMayBrowse(bool is_redirect, const char* url) {
  const gchar* address = url ? url : webkit_web_view_get_uri(web_view_);
  if (!address) return true;
  // A copy: the client may load elsewhere while it is asked.
  const std::string uri = address;
  CefRefPtr<WebFrame> frame;
  {
    std::lock_guard<std::mutex> guard(lock_);
    frame = main_frame_;
  }
  if (!AskBeforeBrowse(frame, uri, is_redirect)) return true;
  // The cancelled load ends as an aborted one, as the client expects. The
  // engine may be past stopping: its document is refused at its response.
  cancelled_main_url_ = uri;
  webkit_web_view_stop_loading(web_view_);
  return false;
}

void WebBrowser::AwaitMainFrameAddress() {
  // A load the view was asked for has its address already (and a reload
  // keeps it); a page's own navigation gets its address later.
  cancelled_main_url_.clear();
  const gchar* uri = webkit_web_view_get_uri(web_view_);
  for (const PendingNavigation& navigation : pending_navigations_) {
    if (uri && navigation.url == uri) {
      MainFrameMayBrowse(false, uri);
      return;
    }
  }
  main_frame_ask_pending_ = true;
}

bool WebBrowser::RefuseCancelledDocument(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return false;
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision);
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri) return false;
  const std::string address = uri;
  // The document may answer before the view tells its address.
  AskPendingMainFrame(address.c_str());
  if (cancelled_main_url_ != address) return false;
  cancelled_main_url_.clear();
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return true;
}

bool WebBrowser::AskPendingMainFrame(const char* url) {
  if (!main_frame_ask_pending_) return true;
  main_frame_ask_pending_ = false;
  return MainFrameMayBrowse(false, url);
}

}  // namespace cef_webkit
