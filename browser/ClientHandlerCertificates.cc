// The client handler's certificate callbacks and the SSL information window.
#include "CertificatePages.h"
#include "ClientCertificateChoice.h"
#include "ClientHandler.h"
#include "ClientSwitches.h"
#include "ErrorPage.h"
#include "MainContext.h"
#include "RootWindowConfig.h"
#include "RootWindowManager.h"
#include "easylogging++.h"
#include "include/cef_command_line.h"
#include "include/cef_task.h"
#include "test_runner.h"

namespace client {

// Replaces the failed page with an error page that carries the certificate's details. Without
// certificate information or a browser no page is loaded, but the request is still refused. The
// callback stays unnamed because it is never used: the answer is given by the return value.
bool ClientHandler::OnCertificateError(CefRefPtr<CefBrowser> browser, cef_errorcode_t cert_error,
                                       const CefString& request_url,
                                       CefRefPtr<CefSSLInfo> ssl_info,
                                       CefRefPtr<CefRequestCallback>) {
  CHECK(CefCurrentlyOn(TID_UI));
  CefRefPtr<CefX509Certificate> cert = ssl_info ? ssl_info->GetX509Certificate() : nullptr;
  if (cert && browser) {
    LoadErrorPage(browser->GetMainFrame(), request_url.ToString(), cert_error,
                  GetCertificateInformation(cert, ssl_info->GetCertStatus()));
  }
  // False tells the framework to cancel the request at once; no later Continue is expected.
  return false;
}

bool ClientHandler::OnSelectClientCertificate(
    CefRefPtr<CefBrowser>, bool, const CefString&, int, const X509CertificateList& certificates,
    CefRefPtr<CefSelectClientCertificateCallback> callback) {
  CHECK(CefCurrentlyOn(TID_UI));
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  // Without the switch, false leaves the choice to the framework's default handling.
  if (!command_line || !command_line->HasSwitch(switches::kSslClientCertificate)) return false;
  const std::string wanted =
      command_line->GetSwitchValue(switches::kSslClientCertificate).ToString();
  // The pointer refers to a local string, so it is valid only while this call runs.
  return ChooseClientCertificate(&wanted, certificates, callback);
}

bool ClientHandler::HasSSLInformation(CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Each step tolerates null: a missing browser, host, entry or SSL status ends in false.
  CefRefPtr<CefNavigationEntry> entry =
      browser && browser->GetHost() ? browser->GetHost()->GetVisibleNavigationEntry() : nullptr;
  CefRefPtr<CefSSLStatus> ssl = entry ? entry->GetSSLStatus() : nullptr;
  return ssl && ssl->IsSecureConnection();
}

void ClientHandler::ShowSSLInformation(CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  CefRefPtr<CefNavigationEntry> entry =
      browser && browser->GetHost() ? browser->GetHost()->GetVisibleNavigationEntry() : nullptr;
  CefRefPtr<CefSSLStatus> ssl = entry ? entry->GetSSLStatus() : nullptr;
  // A non-null status also proves that the entry exists, so it can be dereferenced for its URL
  // below.
  if (!ssl) return;
  RootWindowConfig config;
  config.with_controls = false;
  config.with_osr = off_screen_;
  // The page is generated text, so it travels inside the URL itself as a data URI.
  config.url =
      test_runner::GetDataURI(GetSSLInformationPage(entry->GetURL().ToString(), ssl), "text/html");
  MainContext* context = MainContext::Get();
  if (context && context->GetRootWindowManager())
    context->GetRootWindowManager()->CreateRootWindow(config);
}

}  // namespace client
