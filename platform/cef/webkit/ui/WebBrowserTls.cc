// The browser's secure-connection signals.
#include "ui/WebBrowser.h"

namespace cef_webkit {

// Each handler gets this browser as a bare pointer, so the connections hold no reference to it.
// They stay valid only while the browser outlives them.
void WebBrowser::ConnectTlsSignals() {
  g_signal_connect(web_view_, "load-failed-with-tls-errors",
                   G_CALLBACK(OnLoadFailedWithTlsErrors), this);
  g_signal_connect(web_view_, "authenticate", G_CALLBACK(OnAuthenticate), this);
  g_signal_connect(web_view_, "insecure-content-detected", G_CALLBACK(OnInsecureContent), this);
}

gboolean WebBrowser::OnLoadFailedWithTlsErrors(WebKitWebView* view, gchar* uri,
                                               GTlsCertificate* certificate,
                                               GTlsCertificateFlags errors, gpointer self) {
  auto* browser = static_cast<WebBrowser*>(self);
  // Holds a reference for the rest of the call, since the client is handed the browser below and
  // fields are still written afterwards.
  CefRefPtr<WebBrowser> keep(browser);
  // Handled here: the engine reports no load-failed, and the load's end
  // reports no load end either.
  browser->load_failed_ = true;
  const std::string address = uri ? uri : "";
  // Only the kLoadAgain outcome stores the address. The load is not restarted here:
  // LoadAgainAfterTls picks the address up later.
  if (browser->security_.OnTlsError(browser, browser->LiveClient(), view, address, certificate,
                                    errors) == PageSecurity::TlsOutcome::kLoadAgain) {
    browser->tls_retry_uri_ = address;
  }
  return TRUE;
}

// Returns true when a load was started. The swap empties the stored address before loading, so one
// failure gives at most one retry and a second call returns false until another failure stores an
// address.
bool WebBrowser::LoadAgainAfterTls() {
  if (tls_retry_uri_.empty()) return false;
  std::string again;
  again.swap(tls_retry_uri_);
  // Still loading, as far as the client can tell.
  webkit_web_view_load_uri(web_view_, again.c_str());
  return true;
}

gboolean WebBrowser::OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                    gpointer self) {
  auto* browser = static_cast<WebBrowser*>(self);
  return PageSecurity::OnAuthenticate(browser, browser->LiveClient(), request);
}

void WebBrowser::OnInsecureContent(WebKitWebView*, WebKitInsecureContentEvent event,
                                   gpointer self) {
  static_cast<WebBrowser*>(self)->security_.OnInsecureContent(event);
}

CefRefPtr<CefNavigationEntry> WebBrowser::GetVisibleNavigationEntry() {
  std::string url;
  {
    std::lock_guard<std::mutex> guard(lock_);
    url = address_;
  }
  return security_.Entry(url, title_);
}

}  // namespace cef_webkit
