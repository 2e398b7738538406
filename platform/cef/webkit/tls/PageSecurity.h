// One browser's secure connections over the engine: the certificate errors of
// its main-frame navigations, the client certificates servers ask for, and
// the SSL status of the page it shows. UI thread, but for Entry (any thread).
#pragma once

#include <webkit2/webkit2.h>

#include <mutex>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_navigation_entry.h"
#include "tls/SslObjects.h"

namespace cef_webkit {

class PageSecurity {
 public:
  enum class TlsOutcome {
    // The navigation ends here; the client was told and no load error follows.
    kEnded,
    // The certificate is accepted: load `uri` again once this load finished.
    kLoadAgain,
  };

  // `load-failed-with-tls-errors` of the main frame's navigation to `uri`.
  TlsOutcome OnTlsError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                        WebKitWebView* view, const std::string& uri, GTlsCertificate* certificate,
                        GTlsCertificateFlags errors);
  // The main frame committed `uri`: its connection is read now.
  void OnCommitted(WebKitWebView* view, const std::string& uri);
  void OnInsecureContent(WebKitInsecureContentEvent event);
  // `authenticate`: true when the request was taken (client certificates).
  static bool OnAuthenticate(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                             WebKitAuthenticationRequest* request);

  // The shown page's entry; null before a page committed.
  CefRefPtr<CefNavigationEntry> Entry(const std::string& url, const std::string& title);

 private:
  std::mutex lock_;
  bool committed_ = false;
  SSLStatusImpl::Fields fields_;
};

}  // namespace cef_webkit
