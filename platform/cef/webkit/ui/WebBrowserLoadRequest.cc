// A frame's LoadRequest. The engine's load API gives a navigation no method
// nor body, so the request is read at once into the proxy's list of loads
// and the navigation carries only the token that finds it again.
#include <webkit2/webkit2.h>

#include <string>

#include "framework/FrameworkLog.h"
#include "framework/browser/FunctionTask.h"
#include "include/cef_request.h"
#include "net/LoadRequests.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;

namespace {

bool IsPlainHttp(const std::string& url) { return g_ascii_strncasecmp(url.c_str(), "http:", 5) == 0; }

}  // namespace

void WebBrowser::LoadRequestIn(int64 frame_id, CefRefPtr<CefRequest> request) {
  const std::string url = request->GetURL().ToString();
  bool main = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    main = main_frame_ && main_frame_->id() == frame_id;
  }
  // Only plain http passes the proxy in the clear.
  if (!main || !IsPlainHttp(url)) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "a request loaded outside the main frame's http addresses goes as its "
                        "address alone: " + url);
    LoadUrlIn(frame_id, url);
    return;
  }
  LoadOverride load = LoadRequests::Read(request);
  load.browser_id = GetIdentifier();
  const std::string token = LoadRequests::Get().Add(std::move(load));
  CefRefPtr<WebBrowser> self(this);
  cef_framework::PostFunction(TID_UI, [self, url, token] {
    if (!self->web_view_) return;
    WebKitURIRequest* navigation = webkit_uri_request_new(url.c_str());
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(navigation);
    if (headers && !token.empty()) {
      soup_message_headers_replace(headers, kLoadRequestHeader, token.c_str());
      // A copy in the engine's cache would answer without the proxy.
      soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    }
    webkit_web_view_load_request(self->web_view_, navigation);
    g_object_unref(navigation);
  });
}

}  // namespace cef_webkit
