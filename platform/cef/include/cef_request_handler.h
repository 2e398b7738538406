// Browser-related requests and the end of renderer processes (browser
// process, UI thread).
#pragma once

#include <vector>

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_ssl_info.h"
#include "include/cef_x509_certificate.h"
#include "include/internal/cef_types_browser.h"

// The answer to a request the framework held back for the client.
class CefRequestCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(bool allow) = 0;
  virtual void Cancel() = 0;
};

// The client's choice of a certificate to present to a server.
class CefSelectClientCertificateCallback : public virtual CefBaseRefCounted {
 public:
  // Null: present none.
  virtual void Select(CefRefPtr<CefX509Certificate> cert) = 0;
};

class CefRequestHandler : public virtual CefBaseRefCounted {
 public:
  typedef cef_termination_status_t TerminationStatus;
  typedef std::vector<CefRefPtr<CefX509Certificate>> X509CertificateList;

  // The browser stays alive without a renderer afterwards.
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> /*browser*/,
                                         TerminationStatus /*status*/) {}

  // Certificates (UI thread). A certificate error of the main frame's own
  // navigation: true and a later callback answer to go on; false cancels
  // it, and the navigation then reports no load error.
  virtual bool OnCertificateError(CefRefPtr<CefBrowser> /*browser*/, cef_errorcode_t /*cert_error*/,
                                  const CefString& /*request_url*/,
                                  CefRefPtr<CefSSLInfo> /*ssl_info*/,
                                  CefRefPtr<CefRequestCallback> /*callback*/) {
    return false;
  }
  // A server asks for a certificate; `certificates` are the user's. False:
  // the framework presents none.
  virtual bool OnSelectClientCertificate(CefRefPtr<CefBrowser> /*browser*/, bool /*isProxy*/,
                                         const CefString& /*host*/, int /*port*/,
                                         const X509CertificateList& /*certificates*/,
                                         CefRefPtr<CefSelectClientCertificateCallback> /*callback*/) {
    return false;
  }
};
